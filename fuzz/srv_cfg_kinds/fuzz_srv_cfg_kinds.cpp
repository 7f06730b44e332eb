// Server configuration messages of the RF, name, recorder, audio, equaliser,
// power-interface, sensor, IC-data, IoT, account, screen, common, VLAN,
// PC-link and RS485 kinds. Input: the message text. The kind under
// "primative" chooses the reader; for "Config" the sub-objects "recoderCfg",
// "vlan", "pclinkCfg" and "serialPort" are read. Every record a reader
// accepted is built back into JSON and printed.
#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/cfg_json_audio.h"
#include "app/cnt_ctrl_app/server/cfg_json_common.h"
#include "app/cnt_ctrl_app/server/cfg_json_misc.h"
#include "app/cnt_ctrl_app/server/cfg_json_port.h"
#include "app/cnt_ctrl_app/server/cfg_json_rf.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "fuzz/fuzz_support.h"

namespace {

// Each input's text goes to the common-configuration reader first, then is parsed as JSON and sent
// to one reader by its kind. Records read this way start from zeroed memory, and what the
// generators build passes through one helper that prints and releases it. The generators that take
// no record run last, whichever kind was chosen. The printed lengths add up in this volatile, so
// the compiler cannot drop them.
volatile size_t g_sink;

// Prints and releases a built object.
void use(json_object* obj)
{
    // A generator that yields null is accepted and simply adds nothing to the sum.
    if (obj == nullptr) return;
    // The printed string belongs to the object, so its length is taken before the release below.
    g_sink = g_sink + strlen(json_object_to_json_string(obj));
    json_object_put(obj);
}

// Clears padding as well as fields, so a field that a reader leaves unset is zero when a generator
// reads it. T must be a plain record, since memset overwrites its whole representation.
template <typename T>
T zeroed()
{
    T v;
    memset(&v, 0, sizeof v);
    return v;
}

// The four checks are independent, so one message can exercise several sub-objects. The objects
// looked up here are borrowed from root and must not be released.
void config_sub_objects(json_object* root)
{
    json_object* config = nullptr;
    if (!json_object_object_get_ex(root, "config", &config)) return;
    json_object* sub = nullptr;
    if (json_object_object_get_ex(config, "recoderCfg", &sub)) {
        auto rec = zeroed<cnt_rec_dev_cfg>();
        if (ParseDevRecordCfg(sub, &rec) == 0) use(GenDevRecoderCfgJson(&rec));
    }
    if (json_object_object_get_ex(config, "vlan", &sub)) {
        auto vlan = zeroed<srv_vlan_config>();
        if (ParseDevVlanCfg(sub, &vlan) == 0) use(GenDevVlanCfgJson(&vlan));
    }
    if (json_object_object_get_ex(config, "pclinkCfg", &sub)) {
        auto pc = zeroed<pclink_cfg>();
        if (ParseDevPcLinkCfg(sub, &pc) == 0) use(GenDevPcLinkCfgJson(&pc));
    }
    if (json_object_object_get_ex(config, "serialPort", &sub)) {
        auto port = zeroed<SerialPortCfgInfo>();
        ParseSrvSerialPortCfgJson(sub, &port);
        LoadSerialPortJson(&port);
    }
}

// The match is exact and case-sensitive, and an unknown kind reads nothing.
void kind(json_object* root, const std::string& k)
{
    if (k == "RfTypeConfig") {
        auto rf = zeroed<tRfDevCfg>();
        ParseSrvDevRfCfgJson(root, &rf);
    } else if (k == "ACModeConfig") {
        auto rf = zeroed<tRfDevCfg>();
        ParseSrvDevRfModeCfgJson(root, &rf);
    } else if (k == "ChannNameConfig") {
        auto names = zeroed<tChannNameConfig>();
        ParseSrvChannNameCfgJson(root, &names);
    } else if (k == "ThirdAudCfg") {
        auto aud = zeroed<third_aud_dev_cfg>();
        ParseSrvThirdAudCfgJson(root, &aud);
    } else if (k == "EqConfig") {
        auto mic = zeroed<cnt_5g_mic_cfg>();
        ParseSrv5gMicEqCfgJson(root, &mic);
    } else if (k == "PowerInterfaceConfig") {
        auto pwr = zeroed<cnt_power_interface_cfg>();
        ParseSrvDevPowerInterfaceCfgJson(root, &pwr);
    } else if (k == "SensorsConfig") {
        auto env = zeroed<envpara_table_cfg_Typedef>();
        ParseSrvDevEnvSensorsCfgJson(root, &env);
    } else if (k == "IcDataConfig") {
        if (ParseSrvIcDataCfgJson(root) == 0) use(GenIcDataSyncCfgJson());
    } else if (k == "IotCfg") {
        ParseSrvDevIotCfgJson(root);
    } else if (k == "OpenAPIAccount") {
        ParseSrvOpenApiAccountCfgJson(root);
    } else if (k == "HuaWeiScrConfig") {
        auto scr = zeroed<huaWeiScreenCfgInfo_t>();
        if (ParseSrvHuaWeiScrCfgJson(root, &scr) == 0) {
            json_object* obj = GenHuaWeiCfgJsonFromRecord(&scr);
            // The masked text has to be taken first, because use() releases the object.
            g_sink = g_sink + HuaWeiCfgJsonMaskedText(obj).size();
            use(obj);
        }
    } else if (k == "Config") {
        config_sub_objects(root);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    // The readers print a line per rejected message.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The copy supplies the terminating zero that the raw input lacks. A zero byte inside the
    // input ends the text early: the five bytes {}, zero, a, b are read as {}.
    std::string text(reinterpret_cast<const char*>(data), size);
    tMqttDevCommCfg comm;
    ParseSrvDevCommCfgJson(text.c_str(), &comm);

    json_object* root = json_tokener_parse(text.c_str());
    if (root == nullptr) return 0;
    json_object* k = nullptr;
    // A JSON null leaves k a null pointer, which the type check rejects before a std::string is
    // built from it.
    if (json_object_object_get_ex(root, "primative", &k) && json_object_is_type(k, json_type_string)) {
        kind(root, json_object_get_string(k));
    }
    // Frees k and the sub-objects too, so it must follow kind().
    json_object_put(root);
    // Reached by any text that parses to a non-null value, even with an unknown kind.
    use(GenRfCfgJson());
    use(GenAirModelNameCfgJson());
    use(GenChannNameCfgJson());
    use(GenDevThirdAudCfgJson());
    use(Gen5gMicEqCfgJson());
    use(GenPowerInterfaceCfgJson());
    use(GenSensorsCfgJson());
    use(GenOpenApiAccountInfoJson(sys_cfg_get_open_api_account_info()));
    return 0;
}
