/*
 * Publishes device state, configuration and reports as JSON. Most functions get a message from a
 * builder and pass it to one of three helpers, which choose the local link, the report topic or
 * both; pub_send then sends and releases it, and a null message means nothing is published. Device
 * state and the third-party RF list travel as ready-made text instead, and the login token
 * bypasses the common send step so that it is not printed.
 */
#include "app/cnt_ctrl_app/server/publishers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/cfg_json_adv.h"
#include "app/cnt_ctrl_app/server/cfg_json_audio.h"
#include "app/cnt_ctrl_app/server/cfg_json_config.h"
#include "app/cnt_ctrl_app/server/cfg_json_misc.h"
#include "app/cnt_ctrl_app/server/cfg_json_rf.h"
#include "app/cnt_ctrl_app/server/dev_state_json.h"
#include "app/cnt_ctrl_app/server/json_build.h"
#include "app/cnt_ctrl_app/server/pub_send.h"
#include "app/cnt_ctrl_app/server/srv_requests.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"

namespace {

const char* const MASKED = "********";

// Local link and report topic.
void to_both(json_object* msg)
{
    // Saves building the topic for a message that pub_send would drop anyway.
    if (msg == nullptr) return;
    pub_send(msg, true, pub_report_topic().c_str());
}

void to_local(json_object* msg)
{
    // Needs no null check of its own: pub_send returns at once on null and no topic is built here.
    pub_send(msg, true, nullptr);
}

void to_report(json_object* msg)
{
    if (msg == nullptr) return;
    pub_send(msg, false, pub_report_topic().c_str());
}

}  // namespace

void PubDeviceStateUpdateToServer(uint32_t stMask)
{
    // Built for most manager messages: not built when the sends would drop it.
    if (!PubHasDestination()) return;
    const std::string text = GenDevStateText(stMask);
    // One reachable destination is enough to get here; the text is then handed to both sends.
    pub_send_text(text.data(), text.size(), true, pub_report_topic().c_str());
}

void PubDeviceAllStateToServer()
{
    if (!PubHasDestination()) return;
    const std::string text = GenDevStKeepAliveToSrvText();
    pub_send_text(text.data(), text.size(), true, pub_report_topic().c_str());
}

void PubDevOnlineToLocalServer()
{
    to_local(GenDevOnlineJson());
}

// Picks the builder by configuration type. The first group shares GenDevCfgJson, which receives
// the type itself, while the others have a builder of their own.
void PubDeviceCfgToServer(int devConfigType)
{
    json_object* msg = nullptr;
    switch (devConfigType) {
    case eMQTT_GET_DEV_CONFIG_TYPE_BASE_INFO:
    case eMQTT_GET_DEV_CONFIG_TYPE_AUDIO:
    case eMQTT_GET_DEV_CONFIG_TYPE_FIRST_PRJ:
    case eMQTT_GET_DEV_CONFIG_TYPE_SECOND_PRJ:
    case eMQTT_GET_DEV_CONFIG_TYPE_EXT_IO:
    case eMQTT_GET_DEV_CONFIG_TYPE_VLAN:
    case eMQTT_GET_DEV_CONFIG_TYPE_RECORD:
    case eMQTT_GET_DEV_CONFIG_TYPE_PCLINK:
    case eMQTT_GET_DEV_CONFIG_TYPE_ADVANCED:
    case eMQTT_GET_DEV_CONFIG_TYPE_CLASS_MODE:
        msg = GenDevCfgJson(devConfigType);
        break;
    case eMQTT_GET_DEV_CONFIG_TYPE_IOT:
        msg = GenRfCfgJson();
        break;
    case eMQTT_GET_DEV_CONFIG_TYPE_SENSORS:
        msg = GenSensorsCfgJson();
        break;
    case eMQTT_GET_DEV_CONFIG_TYPE_AIR_MODE:
        msg = GenAirModelNameCfgJson();
        break;
    case eMQTT_GET_DEV_CONFIG_TYPE_POWER_INTERFACE:
        msg = GenPowerInterfaceCfgJson();
        break;
    case eMQTT_GET_DEV_CONFIG_TYPE_ELE_CLOCK:
        msg = GenEleClockCfgJson();
        break;
    case eMQTT_GET_DEV_CONFIG_TYPE_5G_MIC_EQ:
        msg = Gen5gMicEqCfgJson();
        break;
    case eMQTT_GET_DEV_CONFIG_TYPE_THIRD_AUD_DEV:
        msg = GenDevThirdAudCfgJson();
        break;
    // These numbers publish nothing. They must stay listed, since the default would answer them
    // with the ORIGINAL configuration: 16 returns here, whereas 23 goes on to the default.
    case 5:
    case 13:
    case 14:
    case 16:
    case 19:
    case 20:
    case 21:
        return;
    default:  // ORIGINAL, 23 to 25, ALL and anything unknown
        msg = GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_ORIGINAL);
        break;
    }
    to_both(msg);
}

void PubPowerInterfaceCfgToServer()
{
    to_both(GenPowerInterfaceCfgJson());
}

void PubRfCfgToServer()
{
    to_both(GenRfCfgJson());
}

void PubChannNameCfgToServer()
{
    to_both(GenChannNameCfgJson());
}

void PubSensorsCfgToServer()
{
    to_both(GenSensorsCfgJson());
}

void PubEleClockCfgToServer()
{
    to_both(GenEleClockCfgJson());
}

void Pub5gMicEqCfgToServer()
{
    to_both(Gen5gMicEqCfgJson());
}

void PubThirdAudCfgToServer()
{
    to_both(GenDevThirdAudCfgJson());
}

void PubDeviceBaseInfoToServer()
{
    to_both(GenDevBaseInfoJson(sys_state_get_base_info()));
}

void PubDevNetCfgToLocalServer()
{
    // g lives only in the inner block, so the settings are copied while it is held and the message
    // is built and sent from the copy after it is gone.
    net_param cfg;
    {
        auto g = sys_state_get_net_info_config();
        cfg = *g;
    }
    to_local(GenDevNetInfoCfgJson(cfg));
}

void PubDevStartTypeToLocalServer()
{
    // Works on a private copy, so the pointer given to the builder stays valid and unchanged
    // throughout the call.
    const central_ctrl_cfg cfg = sys_cfg_get_sys_cfg_copy();
    to_local(GenDevStartTypeCfgJson(&cfg));
}

void PubPicUpgradeToLocalServer()
{
    to_local(GenPicUpgradeCfgJson());
}

void PubOpenApiAccountInfoToLocalServer()
{
    to_local(GenOpenApiAccountInfoJson(sys_cfg_get_open_api_account_info()));
}

void PubWebLoginPwdTokenToServer(const char* tokenP, time_t ts)
{
    json_object* msg = json_object_new_object();
    // The chain stops at the first member that cannot be added, and json_done receives the
    // outcome; a null from it ends the call with nothing sent.
    bool ok = json_put_str(msg, "primative", "ApplyTokenResult") && json_put_int(msg, "code", 0) &&
              json_put_int(msg, "encipher", 1) && json_put_str(msg, "pToken", tokenP != nullptr ? tokenP : "") &&
              json_put_int(msg, "ts", static_cast<int32_t>(ts));
    msg = json_done(msg, ok);
    if (msg == nullptr) return;
    // Goes to the report topic only, not over the local link. pub_send is avoided because "pToken"
    // is not among the keys it masks, so its trace would show the token.
    const std::string topic = pub_report_topic();
    size_t len = 0;
    const char* text = json_object_to_json_string_length(msg, JSON_C_TO_STRING_SPACED, &len);
    // Not traced as sent: the token is a login credential, and the printed
    // copy hides it.
    if (text != nullptr) mqttPubTopic(topic.c_str(), 1, 0, text, static_cast<int>(len));
    // Must follow the send, since text belongs to msg and masking changes that same object. The
    // line is printed only when the mask replaced the token.
    if (json_put_str(msg, "pToken", MASKED)) printf("PubWebLoginRsqMsg:%s\n", json_object_to_json_string(msg));
    // pub_send, which would otherwise release the message, is not involved, so it is released
    // here.
    json_object_put(msg);
}

void PubGpioStatToServer()
{
    to_report(GenGpioStatJson());
}

void PubIcDataSyncCfgToServer()
{
    to_report(GenIcDataSyncCfgJson());
}

void PubHuaWeiScreenCfgToServer()
{
    to_report(GenHuaWeiCfgJson());
}

void PubDevIcAuthReq(uint8_t type, uint8_t msgLen, const uint8_t* dataP)
{
    to_report(GenDevIcAuthReqJson(type, msgLen, dataP));
}

void PubDevicePowerReportToServer()
{
    to_report(GenDevPowerReportJson());
}

void PubDeviceLogoPicSyncResultToServer(int result)
{
    to_report(GenDevLogoPicSyncResultJson(result));
}

void PubDeviceUserFeedbackInfoToServer(const uint8_t* feedback)
{
    if (feedback == nullptr) return;
    // Reads exactly four bytes in the order received, so the caller must supply at least that
    // many.
    tUserFeedback fb{feedback[0], feedback[1], feedback[2], feedback[3]};
    to_report(GenDevUserFeedbackInfoJson(fb));
}

void PubDeviceLogoPicSyncInfoToServer()
{
    to_report(GenDevLogoPicSyncInfoJson());
}

void PubDeviceAuxDevsToServer()
{
    to_report(GenAuxDevInfoJson());
}

void PubDevIpTalkReqToServer(uint8_t reqCmd)
{
    to_report(GenDevReqIpTalkJson(reqCmd));
}

void PubDevQrcodeReqToServer()
{
    to_report(GenDevRequestQrcodeJson());
}

void PubSyncValueReportToServer(int all)
{
    tSyncValueInfo info{};
    // Any non-zero request becomes 1: 5 is reported as 1, and 0 stays 0.
    info.all = all != 0 ? 1 : 0;
    info.openAPIAccount = sys_cfg_get_open_api_account_info().syncValue;
    to_report(GenSyncValueReportJson(info));
}

void PubThirdRfDevCfgToServer()
{
    std::string iots = load_cfg_from_file(THIRD_RF_DEV_JSON_FILE);
    // A stored text of exactly "null" is replaced, so that "iots" is then an empty list instead of
    // null.
    if (iots == "null") iots = "[]";
    // The stored text is spliced in without parsing and has to be a JSON value already: [1] gives
    // {"primative":"IotCfg","iots":[1]}.
    const std::string msg = "{\"primative\":\"IotCfg\",\"iots\":" + iots + "}";
    // Has its own topic, the report topic followed by /IotCfg, and skips the local link.
    pub_send_text(msg.data(), msg.size(), false, pub_iot_topic().c_str());
}

void PubTransparentTransmissionResponseToServer(const tTransparentTransmissionCmd* responseP)
{
    json_object* msg = GenTransparentTransmissionResponseJson(responseP);
    if (msg == nullptr) return;
    // Answers go to the output topic rather than the report topic, which is why to_report is not
    // used.
    pub_send(msg, false, pub_output_topic().c_str());
}
