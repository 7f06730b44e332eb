// Reading a configuration message: the kind table and the "Config" envelope.
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/cfg_json_adv.h"
#include "app/cnt_ctrl_app/server/cfg_json_audio.h"
#include "app/cnt_ctrl_app/server/cfg_json_config.h"
#include "app/cnt_ctrl_app/server/cfg_json_misc.h"
#include "app/cnt_ctrl_app/server/cfg_json_port.h"
#include "app/cnt_ctrl_app/server/cfg_json_prj.h"
#include "app/cnt_ctrl_app/server/cfg_json_rf.h"
#include "app/cnt_ctrl_app/server/cfg_json_util.h"
#include "app/cnt_ctrl_app/server/json_read.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Turns a bit number into its mask, for example 4 into 0x10. The number must stay between 0 and 31
// to fit cmdTypeMask.
uint32_t bit(int n)
{
    return 1u << n;
}

// The sub-objects after "system" and "audio", in the order they are read: a
// failing one is only left out.
struct SubObject {
    const char* key;
    int bitNo;
    const char* failLine;
    // Takes the whole command, not one record, because "sysAdvCfg" fills two. A return of 0 sets
    // bitNo.
    int (*parse)(json_object* obj, tMqttDevCfgCmd* cmd);
};

// Each row writes to its own part of the command, so a parser that fails halfway does not disturb
// what another row has filled.
const SubObject kSubObjects[] = {
    {"projector", eMQTT_CFG_BIT_FIRST_PRJ, "ParseDevFirstPrjCfg error",
     [](json_object* o, tMqttDevCfgCmd* c) { return ParseDevFirstPrjCfg(o, &c->prj1Cfg); }},
    {"projector2", eMQTT_CFG_BIT_SEC_PRJ, "ParseDevSecPrjCfg error",
     [](json_object* o, tMqttDevCfgCmd* c) { return ParseDevSecPrjCfg(o, &c->prj2Cfg); }},
    {"extendIO", eMQTT_CFG_BIT_EXT_IO, "ParseDev ExtendIO Cfg error",
     [](json_object* o, tMqttDevCfgCmd* c) { return ParseDevExtIoCfg(o, &c->extIo); }},
    {"vlan", eMQTT_CFG_BIT_VLAN, "ParseDevVlanCfg error",
     [](json_object* o, tMqttDevCfgCmd* c) { return ParseDevVlanCfg(o, &c->devVlanCfg); }},
    {"recoderCfg", eMQTT_CFG_BIT_RECORD, "ParseDevRecordCfg error",
     [](json_object* o, tMqttDevCfgCmd* c) { return ParseDevRecordCfg(o, &c->devRecCfg); }},
    {"pclinkCfg", eMQTT_CFG_BIT_PC_LINK, "ParseDevPcLinkCfg error",
     [](json_object* o, tMqttDevCfgCmd* c) { return ParseDevPcLinkCfg(o, &c->pcLinkCfg); }},
    {"classMode", eMQTT_CFG_BIT_CLASS_MODE, "ParseDevClassModeCfg error",
     [](json_object* o, tMqttDevCfgCmd* c) {
         // Class mode starts from zeros, so fields the parser does not set go to the manager as
         // zero.
         std::memset(&c->classModeCfg, 0, sizeof c->classModeCfg);
         return ParseDevClassModeCfg(o, &c->classModeCfg);
     }},
    {"sysAdvCfg", eMQTT_CFG_BIT_SYS_ADV, "ParseDevSysAdvCfg error",
     [](json_object* o, tMqttDevCfgCmd* c) { return ParseDevSysAdvCfg(o, &c->sysAdvCfg, &c->rfLinkCfg); }},
};

// A missing name, location or "config" object rejects the message, and so does a bad "system". A
// bad "audio" or later sub-object only prints a line. After a late rejection the command can be
// partly filled and must not be dispatched.
int parse_config(json_object* root, tMqttDevCfgCmd* cmd)
{
    // The required keys are all checked before the command is touched, so a message lacking one
    // leaves it cleared.
    json_object* name = cfg_json_member(root, "name");
    if (name == nullptr) {
        PrintErrorLine("get name obj error\n");
        return -1;
    }
    json_object* location = cfg_json_member(root, "location");
    if (location == nullptr) {
        PrintErrorLine("get location obj error\n");
        return -1;
    }
    json_object* config = cfg_json_member(root, "config");
    // The type test rejects a "config" that is an array or a text, so the lookups below work on an
    // object.
    if (config == nullptr || !json_object_is_type(config, json_type_object)) {
        PrintErrorLine("get config obj error\n");
        return -1;
    }
    // "system" and "audio" overlay the stored main settings; name and
    // location replace theirs and may fill their fields without a zero.
    central_ctrl_cfg& sys = cmd->devSysCfg;
    // The manager receives this record whole, so settings absent from the message must carry their
    // stored values. The copy has to come first, or it would overwrite the new name and location.
    sys = sys_cfg_get_sys_cfg_copy();
    cfg_utf_to_gb_field(json_object_get_string(name), sys.name, sizeof sys.name, sizeof sys.name);
    cfg_utf_to_gb_field(json_object_get_string(location), sys.desc, sizeof sys.desc, sizeof sys.desc);

    json_object* sub = cfg_json_member(config, "system");
    if (sub != nullptr) {
        if (ParseDevSubSysCfg(sub, &sys) != 0) {
            PrintErrorLine("ParseDevSubSysCfg error\n");
            return -1;
        }
        // The name and location have no bit of their own: they are sent only when "system" or
        // "audio" sets this one.
        cmd->cmdTypeMask |= bit(eMQTT_CFG_BIT_SYS);
    }
    sub = cfg_json_member(config, "audio");
    if (sub != nullptr) {
        if (ParseDevSubAudCfg(sub, &sys) == 0) {
            // The same bit as for "system", since both fill one record; "audio" alone is enough to
            // have it sent.
            cmd->cmdTypeMask |= bit(eMQTT_CFG_BIT_SYS);
        } else {
            PrintErrorLine("ParseDevSubAudCfg error\n");
        }
    }
    for (const SubObject& s : kSubObjects) {
        sub = cfg_json_member(config, s.key);
        if (sub == nullptr) continue;
        // With a good "vlan" and a bad "pclinkCfg", the mask gains only 0x4 and the message is
        // still accepted.
        if (s.parse(sub, cmd) == 0) {
            cmd->cmdTypeMask |= bit(s.bitNo);
        } else {
            PrintErrorLine("%s\n", s.failLine);
        }
    }
    sub = cfg_json_member(config, "serialPort");
    // No bit belongs to "serialPort", so its result affects neither the acceptance of the message
    // nor the dispatch.
    if (sub != nullptr) ParseSrvSerialPortCfgJson(sub, &cmd->rs485SerialPortCfg);
    // An empty "config" object also ends here: accepted, with no bit set and nothing to carry out.
    return 0;
}

// One configuration kind: its parser fills the record from the message root.
// A parser that returns 0 sets the kind's bit.
struct Kind {
    const char* primative;
    // Kinds may share a bit: "IotCfg" and "GetIotCfg" both use 13, because the dispatcher sends
    // the same message for either.
    int bitNo;
    const char* firstLine;  // printed before parsing, when not null
    int (*parse)(json_object* root, tMqttDevCfgCmd* cmd);
};

// "RfTypeConfig" and "ACModeConfig" fill the same rfDevCfg but need separate bits: the first has
// the name map sent, the second has the mode names stored. Where a parser takes only the root, the
// command carries nothing but the bit.
const Kind kKinds[] = {
    {"RfTypeConfig", eMQTT_CFG_BIT_RF_TYPE, nullptr,
     [](json_object* r, tMqttDevCfgCmd* c) { return ParseSrvDevRfCfgJson(r, &c->rfDevCfg); }},
    {"ACModeConfig", eMQTT_CFG_BIT_AC_MODE, "Set Server ACModeConfig command",
     [](json_object* r, tMqttDevCfgCmd* c) { return ParseSrvDevRfModeCfgJson(r, &c->rfDevCfg); }},
    {"PowerInterfaceConfig", eMQTT_CFG_BIT_POWER_INTERFACE, "Get Server PowerInterfaceConfig command",
     [](json_object* r, tMqttDevCfgCmd* c) { return ParseSrvDevPowerInterfaceCfgJson(r, &c->powerInterfaceCfg); }},
    {"ElecClockConfig", eMQTT_CFG_BIT_ELE_CLOCK, "Get Server ElecClockConfig command",
     [](json_object* r, tMqttDevCfgCmd* c) { return ParseSrvEleClockCfgJson(r, &c->sysAdvCfg); }},
    {"SensorsConfig", eMQTT_CFG_BIT_SENSORS, nullptr,
     [](json_object* r, tMqttDevCfgCmd* c) { return ParseSrvDevEnvSensorsCfgJson(r, &c->envParaSensorsCfg); }},
    {"IotCfg", eMQTT_CFG_BIT_IOT, nullptr,
     [](json_object* r, tMqttDevCfgCmd*) {
         // The result is not used, so an "IotCfg" message is accepted and its bit set in every
         // case.
         ParseSrvDevIotCfgJson(r);
         return 0;
     }},
    {"GetIotCfg", eMQTT_CFG_BIT_IOT, nullptr, [](json_object*, tMqttDevCfgCmd*) { return 0; }},
    {"IcDataConfig", eMQTT_CFG_BIT_IC_DATA, nullptr,
     [](json_object* r, tMqttDevCfgCmd*) { return ParseSrvIcDataCfgJson(r); }},
    {"OpenAPIAccount", eMQTT_CFG_BIT_OPEN_API_ACCOUNT, "Get Server OpenAPIAccount:OpenAPIAccount",
     [](json_object* r, tMqttDevCfgCmd*) { return ParseSrvOpenApiAccountCfgJson(r); }},
    {"HuaWeiScrConfig", eMQTT_CFG_BIT_HUAWEI_SCREEN, nullptr,
     [](json_object* r, tMqttDevCfgCmd* c) { return ParseSrvHuaWeiScrCfgJson(r, &c->huaWeiScrCfg); }},
    {"ChannNameConfig", eMQTT_CFG_BIT_CHANN_NAME, nullptr,
     [](json_object* r, tMqttDevCfgCmd* c) { return ParseSrvChannNameCfgJson(r, &c->channNameCfg); }},
    {"GetChannelName", eMQTT_CFG_BIT_GET_CHANN_NAME, nullptr, [](json_object*, tMqttDevCfgCmd*) { return 0; }},
    {"EqConfig", eMQTT_CFG_BIT_5G_MIC_EQ, nullptr,
     [](json_object* r, tMqttDevCfgCmd* c) { return ParseSrv5gMicEqCfgJson(r, &c->micEqCfg); }},
    {"ThirdAudCfg", eMQTT_CFG_BIT_THIRD_AUD, nullptr,
     [](json_object* r, tMqttDevCfgCmd* c) { return ParseSrvThirdAudCfgJson(r, &c->thirdAudCfg); }},
};

// "Config" is handled ahead of the table because it can set several bits, while a table kind sets
// at most one.
int parse_root(json_object* root, tMqttDevCfgCmd* cmd)
{
    json_object* primative = cfg_json_member(root, "primative");
    if (primative == nullptr) {
        PrintErrorLine("get primative obj error\n");
        return -1;
    }
    const char* kind = json_object_get_string(primative);
    if (strcmp(kind, "Config") == 0) {
        printf("get Config cmd\n");
        return parse_config(root, cmd);
    }
    for (const Kind& k : kKinds) {
        // The comparison is exact, including upper and lower case, and each kind has one row, so
        // the first match settles the result.
        if (strcmp(kind, k.primative) != 0) continue;
        if (k.firstLine != nullptr) printf("%s\n", k.firstLine);
        int rc = k.parse(root, cmd);
        if (rc == 0) cmd->cmdTypeMask |= bit(k.bitNo);
        return rc;
    }
    PrintErrorLine("Get unsupported config command:%s\n", kind);
    return -1;
}

}  // namespace

int ParseSrvDevCfgJson(const char* dataP, tMqttDevCfgCmd* devCfgCmdP)
{
    if (devCfgCmdP == nullptr) return -1;
    // Cleared before the text is checked, so a null text leaves an empty mask and not the bits of
    // an earlier message.
    std::memset(devCfgCmdP, 0, sizeof *devCfgCmdP);
    if (dataP == nullptr) return -1;
    return json_with_parsed_text(dataP, [&](json_object* root) { return ParseSrvDevCfgObj(root, devCfgCmdP); });
}

int ParseSrvDevCfgObj(json_object* root, tMqttDevCfgCmd* devCfgCmdP)
{
    if (devCfgCmdP == nullptr) return -1;
    // Callers that arrive with a parsed message depend on this clearing, as the parsers below only
    // add bits to the mask.
    std::memset(devCfgCmdP, 0, sizeof *devCfgCmdP);
    if (root == nullptr) return -1;
    return parse_root(root, devCfgCmdP);
}
