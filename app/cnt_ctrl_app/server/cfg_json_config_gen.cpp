// Building the "Config" report from the stored settings.
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/cfg_json_adv.h"
#include "app/cnt_ctrl_app/server/cfg_json_audio.h"
#include "app/cnt_ctrl_app/server/cfg_json_config.h"
#include "app/cnt_ctrl_app/server/cfg_json_port.h"
#include "app/cnt_ctrl_app/server/cfg_json_prj.h"
#include "app/cnt_ctrl_app/server/cfg_json_util.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/cfg_rf_link.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"

namespace {

// Read for every report, whatever cfgType is, though only the "serialPort" member uses the text.
const char* const RS485_PORT_JSON_FILE = "/opt/smp86xx/config/rs485SerialPortCfgJson";

// Copies of every record the report may need, taken before anything is built.
struct StoredCfg {
    central_ctrl_cfg sys;
    cnt_sys_adv_cfg adv;
    cnt_rf_link_cfg rfLink;
    cnt_smart_class_cfg classMode;
    cnt_projector_cfg prj1;
    cnt_projector_cfg prj2;
    central_ext_io_cfg extIo;
    cnt_rec_dev_cfg rec;
    srv_vlan_config vlan;
    pclink_cfg pcLink;
    std::string rs485Text;
};

// The pointers from the getters are dereferenced without a test, so each must point to a record.
// Builders work on these copies, so a builder that corrects a field does not alter the stored
// settings by doing so.
void take_stored(StoredCfg* s)
{
    s->sys = sys_cfg_get_sys_cfg_copy();
    s->adv = sys_cfg_get_adv_cfg_copy();
    s->rfLink = *sys_cfg_get_rf_link_cfg();
    s->classMode = *sys_cfg_get_smart_class_cfg();
    s->prj1 = *sys_cfg_get_first_projector_cfg();
    s->prj2 = *sys_cfg_get_hdbt_cfg();
    s->extIo = *sys_cfg_get_ext_io_cfg();
    s->rec = *sys_cfg_get_third_rec_cfg();
    // If the load fills in nothing, vlanNum stays 0 and the "vlan" member is left out of the
    // report.
    std::memset(&s->vlan, 0, sizeof s->vlan);
    load_sys_vlan_cfg(&s->vlan);
    std::memset(&s->pcLink, 0, sizeof s->pcLink);
    load_linkage_pc_cfg(&s->pcLink);
    s->rs485Text = load_cfg_from_file(RS485_PORT_JSON_FILE);
}

// The stored "serialPort" object, or null when there is none or it does not parse.
json_object* stored_serial_port(const std::string& text)
{
    // json-c represents JSON null as a null pointer, so this text counts as no member. Other text
    // that parses goes into the report as it is, with no check of its keys.
    if (text == "null") return nullptr;
    return json_tokener_parse(text.c_str());
}

// One member of "config": its key and whether cfgType asks for it.
struct Member {
    const char* key;
    int cfgType;
    // Gives the object to put under key, or null to leave the key out. It may change the copies in
    // s.
    json_object* (*build)(StoredCfg* s);
};

// Members are added in this order. Type 2 selects only "audio"; a type without a row, such as 12,
// gives an empty "config" object.
const Member kMembers[] = {
    {"system", eMQTT_GET_DEV_CONFIG_TYPE_BASE_INFO, [](StoredCfg* s) { return GenDevSubSysCfgJson(&s->sys); }},
    {"audio", eMQTT_GET_DEV_CONFIG_TYPE_AUDIO, [](StoredCfg* s) { return GenDevAudoCfgJson(&s->sys); }},
    {"projector", eMQTT_GET_DEV_CONFIG_TYPE_FIRST_PRJ, [](StoredCfg* s) { return GenDevFisrtPrjCfgJson(&s->prj1); }},
    {"projector2", eMQTT_GET_DEV_CONFIG_TYPE_SECOND_PRJ, [](StoredCfg* s) { return GenDevSecPrjCfgJson(&s->prj2); }},
    {"extendIO", eMQTT_GET_DEV_CONFIG_TYPE_EXT_IO, [](StoredCfg* s) { return GenExtIoCfgJson(&s->extIo); }},
    {"vlan", eMQTT_GET_DEV_CONFIG_TYPE_VLAN,
     [](StoredCfg* s) { return s->vlan.vlanNum != 0 ? GenDevVlanCfgJson(&s->vlan) : nullptr; }},
    {"recoderCfg", eMQTT_GET_DEV_CONFIG_TYPE_RECORD,
     [](StoredCfg* s) {
         // The stored record gets the corrected baud code too.
         sys_cfg_fix_third_rec_baud();
         // s->rec was copied before the stored record was corrected, so the copy still needs its
         // own correction: a copied code 8 is changed to 5 here and reported as 5. Asking for this
         // member can thus change the stored settings.
         return GenDevRecoderCfgJson(&s->rec);
     }},
    {"pclinkCfg", eMQTT_GET_DEV_CONFIG_TYPE_PCLINK, [](StoredCfg* s) { return GenDevPcLinkCfgJson(&s->pcLink); }},
    {"classMode", eMQTT_GET_DEV_CONFIG_TYPE_CLASS_MODE,
     [](StoredCfg* s) { return GenDevClassModeCfgJson(&s->classMode); }},
    {"sysAdvCfg", eMQTT_GET_DEV_CONFIG_TYPE_ADVANCED,
     [](StoredCfg* s) { return GenDevAdvCfgJson(&s->adv, &s->rfLink); }},
    {"serialPort", eMQTT_GET_DEV_CONFIG_TYPE_ORIGINAL, [](StoredCfg* s) { return stored_serial_port(s->rs485Text); }},
};

}  // namespace

// cfgType limits only what goes under "config". Every record is loaded, and the name and location
// are written, even when a single member is wanted.
json_object* GenDevCfgJson(int cfgType)
{
    StoredCfg stored;
    take_stored(&stored);

    json_object* root = json_object_new_object();
    if (root == nullptr) return nullptr;
    json_object* config = json_object_new_object();
    if (config == nullptr) {
        // Nothing else holds root yet, so it has to be released here.
        json_object_put(root);
        return nullptr;
    }
    // The root keys written here, with "config" below, are the ones parse_root and parse_config
    // require, so the report has the outer shape of a "Config" message.
    cfg_json_add_str(root, "primative", "Config");
    cfg_json_add_str(
        root, "name",
        cfg_gb_field_to_utf(stored.sys.name, sizeof stored.sys.name, rec_gb_utf_max(sizeof stored.sys.name)));
    cfg_json_add_str(
        root, "location",
        cfg_gb_field_to_utf(stored.sys.desc, sizeof stored.sys.desc, rec_gb_utf_max(sizeof stored.sys.desc)));
    for (const Member& m : kMembers) {
        // Type 0 asks for every member; "serialPort" comes only with type 0.
        if (cfgType != eMQTT_GET_DEV_CONFIG_TYPE_ORIGINAL && cfgType != m.cfgType) continue;
        // A member that cannot be built is left out.
        cfg_json_add(config, m.key, m.build(&stored));
    }
    if (!cfg_json_add(root, "config", config)) {
        json_object_put(root);
        return nullptr;
    }
    return root;
}
