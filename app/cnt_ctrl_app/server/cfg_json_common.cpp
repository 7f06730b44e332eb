/*
 * Parses the controller-wide messages into a tMqttDevCommCfg and carries them out in a separate
 * step. ParseSrvDevCommCfgObj clears the record and picks a parser by the "primative" text; that
 * parser sets a bit in cfgTypeMask for each part it filled. procSrvToDevCommCfgCmd then goes by
 * the bits alone, so it belongs after a parse that returned 0.
 */
#include "app/cnt_ctrl_app/server/cfg_json_common.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/cfg_json_config.h"
#include "app/cnt_ctrl_app/server/cfg_json_rf.h"
#include "app/cnt_ctrl_app/server/json_read.h"
#include "app/cnt_ctrl_app/store/json_fields.h"
#include "app/cnt_ctrl_app/store/srv_rf_cfg_json.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// The mode names are optional, the device list is required. A message can therefore return -1 with
// the mode-name bit already set, so callers must go by the result and not by the mask.
int parse_rf_config(json_object* root, tMqttDevCommCfg* cfgP)
{
    tRfDevCfg& rf = cfgP->rfDevCfg;
    if (json_object* modes = json_array_member(root, "airconditionmode")) {
        rf.modeCfg.syncVal = 0;
        char* const names[4] = {rf.modeCfg.airModelName1, rf.modeCfg.airModelName2, rf.modeCfg.airModelName3,
                                rf.modeCfg.airModelName4};
        if (ParseRfNameListJson(modes, names, {"get rf mode id obj error", "get rf mode name obj error"}) == 0) {
            cfgP->cfgTypeMask |= eCOMM_CFG_TYPE_AIR_MODE_NAME;
        }
    } else {
        PrintErrorLine("get rf mode config obj error\n");
    }
    json_object* devices = json_array_member(root, "device");
    if (devices == nullptr) {
        PrintErrorLine("get rf device config obj error\n");
        return -1;
    }
    if (ParseRfDevNameListJson(devices, &rf.RfDevNameMap) != 0) return -1;
    cfgP->cfgTypeMask |= eCOMM_CFG_TYPE_RF_DEV_NAME;
    return 0;
}

int parse_utc_time(json_object* root, tMqttDevCommCfg* cfgP)
{
    json_object* ts = json_member(root, "timeStamp");
    if (ts == nullptr) return -1;
    // json-c gives 0.0 for a value it cannot read as a number, and the floor below refuses that.
    double t = json_object_get_double(ts);
    // NaN compares false with both limits, so it needs its own test. A time in milliseconds, such
    // as 1700000000000, is above the ceiling.
    if (!std::isfinite(t) || t < UTC_TIME_FLOOR || t > UTC_TIME_CEILING) {
        PrintErrorLine("utc timeStamp %.3f is out of range\n", std::isfinite(t) ? t : 0.0);
        return -1;
    }
    cfgP->utcTimeCfg.timeStamp = t;
    cfgP->cfgTypeMask |= eCOMM_CFG_TYPE_UTC_TIME;
    return 0;
}

void set_utc_time(double timeStamp)
{
    int64_t secs = static_cast<int64_t>(timeStamp);
    int64_t now = static_cast<int64_t>(sys_clock().wall_s());
    int64_t drift = secs > now ? secs - now : now - secs;
    // With the clock at 1700000000, a received 1700000002 changes nothing and 1700000003 sets it;
    // a clock running ahead is treated alike.
    if (drift < UTC_TIME_MAX_DRIFT) return;
    sys_action_settimeofday(static_cast<time_t>(secs));
    // The cast to 32 bits fits because parse_utc_time refuses times above 2147483647.
    PostSvcRecord(eMSG_SRC_TYPE_MQTT, eSVC_MSG_TYPE_RTC_TIME_SET, tSvcRtcTimeMsg{static_cast<int32_t>(secs)});
}

}  // namespace

int ParseSrvDevCommCfgJson(const char* dataP, tMqttDevCommCfg* cfgP)
{
    if (dataP == nullptr || cfgP == nullptr) return -1;
    return json_with_parsed_text(dataP, [&](json_object* root) { return ParseSrvDevCommCfgObj(root, cfgP); });
}

int ParseSrvDevCommCfgObj(json_object* root, tMqttDevCommCfg* cfgP)
{
    if (cfgP == nullptr) return -1;
    // Bits of an earlier message must not survive, because procSrvToDevCommCfgCmd acts on whatever
    // is set.
    memset(cfgP, 0, sizeof *cfgP);
    if (root == nullptr) return -1;
    int rc = -1;
    const char* kind = json_text_member(root, "primative");
    if (kind == nullptr) {
        PrintErrorLine("get primative obj error\n");
    } else if (strcmp(kind, "RfConfig") == 0) {
        rc = parse_rf_config(root, cfgP);
    } else if (strcmp(kind, "UtcTimeConfig") == 0) {
        rc = parse_utc_time(root, cfgP);
    } else {
        PrintErrorLine("unspported command cfg:%s\n", kind);
    }
    return rc;
}

int procSrvToDevCommCfgCmd(const tMqttDevCommCfg& cfg)
{
    int rc = -1;
    if (cfg.cfgTypeMask & eCOMM_CFG_TYPE_AIR_MODE_NAME) rc = procSrvRfModeCfg(cfg.rfDevCfg);
    if (cfg.cfgTypeMask & eCOMM_CFG_TYPE_RF_DEV_NAME) {
        sendMsgToMgmt(eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD, &cfg.rfDevCfg.RfDevNameMap,
                      sizeof cfg.rfDevCfg.RfDevNameMap);
        rc = 0;
    }
    if (cfg.cfgTypeMask & eCOMM_CFG_TYPE_UTC_TIME) {
        set_utc_time(cfg.utcTimeCfg.timeStamp);
        rc = 0;
    }
    return rc;
}
