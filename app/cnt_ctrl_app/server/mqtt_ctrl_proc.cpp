/*
 * Carries out one decoded server command. procSrvToDevCtrlCmd picks a branch by cmdType, and the
 * branch or its helper turns the command's fields into messages for the manager, into publisher
 * calls that answer a query, or into direct system calls, as for a reboot. Commands that bundle
 * several settings carry a bit mask, and a field counts only when its bit is set. Nothing is
 * remembered here between calls, and a command type without a branch has no effect.
 */
#include <arpa/inet.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cnt_ctrl_app/server/mqtt_ctrl_msg.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/server/server_hooks.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// With the defaults the message has no body; the type alone says what to do.
void post(uint16_t type, const void* data = nullptr, uint32_t length = 0)
{
    sendMsgToMgmt(type, data, length);
}

// Marks the record as coming from MQTT. A length below sizeof(T) sends only the leading part of
// the record, which proc_auth_result uses for its short form.
template <typename T>
void post_record(uint16_t type, const T& rec, uint32_t length = sizeof(T))
{
    PostSvcRecord(eMSG_SRC_TYPE_MQTT, type, rec, length);
}

void post_byte(uint16_t type, uint8_t value)
{
    post_record(type, tSvcByteMsg{value});
}

// A dotted IPv4 text as a number with the first octet on top; 0 when it is
// not one.
uint32_t ipv4_of(const char* text)
{
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) != 1) return 0;
    // inet_pton stores the address in network order, so it is swapped to host order here. The
    // octets 1, 2, 3 and 4 become 0x01020304 on a machine of either endianness.
    return ntohl(a.s_addr);
}

// Each mask bit is tested on its own, so one command can do several things, in bit order. A mask
// of 0x06 with cntPwrAct 1 and pcPwrAct 2 posts the power-on message first and then the PC message
// with the byte 2.
void proc_dev_state(const tMqttDevStCtrl& s)
{
    if (s.stCmdMask & 0x02) {
        switch (s.cntPwrAct) {
        case 1:
            central_ctrl_set_sys_enable_stat(1);
            WriteFlaggedEventLine("[Sys Pwron Events]: server send");
            post(eSVC_MSG_TYPE_PWR_ON);
            break;
        case 2:
            WriteFlaggedEventLine("[Sys Diable Events]: server send");
            post(eSVC_MSG_TYPE_SYS_DISABLE);
            break;
        case 3:
            WriteFlaggedEventLine("[Sys reboot Events]: server send");
            // Holds the calling task for two seconds before the reboot, so later bits of the same
            // mask are not looked at in the meantime.
            VosSleep(2000);
            sys_action_reboot();
            break;
        case 0:
            // A nonzero delay posts no power-off message. It only stores the delay in seconds and
            // clears the expiry timer, and only while the system is powered; with the power
            // already off the command does nothing. A zero delay posts the power-off at once.
            if (s.classOverDelay != 0) {
                if (sys_state_get_sys_power()) {
                    WriteFlaggedEventLine("[Sys Pwroff Events]: server send, power down delay");
                    sys_state_set_server_alarm_extend_time_value_sec(s.classOverDelay);
                    up::class_over_server_alarm_expire_timer_clear();
                }
            } else {
                central_ctrl_set_sys_enable_stat(1);
                WriteFlaggedEventLine("[Sys Pwroff Events]: server send, power down right now");
                post(eSVC_MSG_TYPE_PWR_OFF);
            }
            break;
        default:
            break;
        }
    }
    if (s.stCmdMask & 0x04) {
        WriteFlaggedEventLine("[PC Ctrl Events]: server send PC pwr action cmd: %d", s.pcPwrAct);
        // The action value is passed on as received; no value is rejected or interpreted here.
        post_byte(eSVC_MSG_TYPE_PC_PWR_CTRL, s.pcPwrAct);
    }
    if (s.stCmdMask & 0x08) {
        if (s.prj1PwrAct != 0) {
            WriteFlaggedEventLine("[First-Proj Open Events]: server send");
            post(eSVC_MSG_TYPE_OPEN_PRJ);
        } else {
            WriteFlaggedEventLine("[First-Proj Close Events]: server send");
            post(eSVC_MSG_TYPE_CLOSE_PRJ);
        }
    }
    if (s.stCmdMask & 0x10) {
        if (s.prj2PwrAct != 0) {
            WriteFlaggedEventLine("[Hdbt-Proj Open Events]: server send");
            post(eSVC_MSG_TYPE_OPEN_HDBT_PRJ);
        } else {
            WriteFlaggedEventLine("[Hdbt-Proj Close Events]: server send");
            post(eSVC_MSG_TYPE_CLOSE_HDBT_PRJ);
        }
    }
    // The shield and clock outputs take any nonzero value as on. Unlike the branches above, these
    // two write no event line.
    if (s.stCmdMask & 0x20) post(s.shieldPwrAct != 0 ? eSVC_MSG_TYPE_OPEN_SHIELD_PWR : eSVC_MSG_TYPE_CLOSE_SHIELD_PWR);
    if (s.stCmdMask & 0x40) post(s.eleClockPwrAct != 0 ? eSVC_MSG_TYPE_ELE_CLOCK_ON : eSVC_MSG_TYPE_ELE_CLOCK_OFF);
}

// Only the sign of the step counts: 5 and 1 both post a single volume-up message, -3 posts a
// single volume-down, and 0 posts nothing. The channel travels as the message's byte.
void proc_incdec(int8_t step, uint8_t channel)
{
    if (step > 0) post_byte(eSVC_MSG_TYPE_THIRD_AUDIO_VOL_UP, channel);
    if (step < 0) post_byte(eSVC_MSG_TYPE_THIRD_AUDIO_VOL_DOWN, channel);
}

// The absolute values go out before the relative steps. With a mask of 0x41, mainVol 50 and
// mainVolIncdec 1, the manager is sent the set to 50 first and the step up after it. Bit 0x20
// selects nothing here.
void proc_volume(const tMqttDevVolCtrl& s)
{
    if (s.volCmdMask & 0x01) post_byte(eSVC_MSG_TYPE_AUDIO_VOL_SET, s.mainVol);
    if (s.volCmdMask & 0x02) post(s.mainMute != 0 ? eSVC_MSG_TYPE_AUDIO_MUTE_ON : eSVC_MSG_TYPE_AUDIO_MUTE_OFF);
    if (s.volCmdMask & 0x04) post_byte(eSVC_MSG_TYPE_MIC_VOL_SET, s.micVol);
    if (s.volCmdMask & 0x08) post(s.micMute != 0 ? eSVC_MSG_TYPE_MIC_SET_ON : eSVC_MSG_TYPE_MIC_SET_OFF);
    if (s.volCmdMask & 0x10) post_byte(eSVC_MSG_TYPE_BRD_AUDIO_VOL_DATA_SET, s.brdVol);
    if (s.volCmdMask & 0x40) proc_incdec(s.mainVolIncdec, 0);
    // The main volume uses channel 0 in the step messages and the microphone uses channel 1.
    if (s.volCmdMask & 0x80) proc_incdec(s.micVolIncdec, 1);
}

void proc_auth_result(const tMqttDevIcAuthResult& s)
{
    // Zeroed first, so the bytes behind a copied text that is shorter than its field are zero.
    tSvcIcAuthResultMsg rec{};
    rec.authType = s.authType;
    rec.result = s.result;
    // The card id or user id in front, the other text behind, 31 bytes each.
    const char* front = nullptr;
    const char* back = nullptr;
    // The authentication type decides which text leads. For types other than 1 and 3 the function
    // returns before anything is logged or posted.
    if (s.authType == 1) {
        front = s.authInfo;
        back = s.userIdInfo;
    } else if (s.authType == 3) {
        front = s.userIdInfo;
        back = s.authInfo;
    } else {
        return;
    }
    // The short form is kept when the leading text is empty: the receiver then gets the leading
    // part of the record without the two texts filled in. With a leading text the whole record is
    // sent.
    uint32_t length = SVC_IC_AUTH_RESULT_SHORT_LEN;
    if (front[0] != '\0') {
        memcpy(rec.front, front, strnlen(front, sizeof rec.front));
        memcpy(rec.back, back, strnlen(back, sizeof rec.front));
        length = sizeof rec;
    }
    WriteFlaggedEventLine("[Authentication Result Events]: result:%d, authType:%d, authInfo:%s, userIdInfo:%s",
                          s.result, s.authType, s.authInfo, s.userIdInfo);
    post_record(eSVC_MSG_TYPE_IC_AUTH_RESULT, rec, length);
}

// Address and port of a broadcast URL: the host after "//" up to the next
// ":", then the decimal port.
void brd_url_address(const char* url, uint32_t* addr, uint16_t* port)
{
    *addr = 0;
    *port = 0;
    // Both outputs are already 0 at this point, so a URL without "//" or without a colon after the
    // host leaves address and port at 0.
    const char* host = strstr(url, "//");
    if (host == nullptr) return;
    host += 2;
    const char* colon = strchr(host, ':');
    if (colon == nullptr) return;
    // INET_ADDRSTRLEN counts the terminating zero, so a host of up to 15 characters fits and stays
    // terminated. A longer host cannot be a dotted address; its address stays 0, but the port is
    // still read.
    char hostText[INET_ADDRSTRLEN] = {0};
    size_t len = static_cast<size_t>(colon - host);
    if (len < sizeof hostText) {
        memcpy(hostText, host, len);
        *addr = ipv4_of(hostText);
    }
    *port = static_cast<uint16_t>(strtoul(colon + 1, nullptr, 10));
}

// Works in two stages: the URL, if there is one, yields address, port and media kind, and then
// actType picks the message. Only the start message uses what the URL gave.
void proc_broadcast(const tDevBrdCtrl& s)
{
    printf("brd type:%x\n", s.brdType);
    uint32_t addr = 0;
    uint16_t port = 0;
    bool video = false;
    bool picture = false;
    // Without this bit the URL is ignored. A start is then still posted, with address and port 0
    // and the audio session type.
    if (s.brdBitMask & 0x10) {
        // The URL field may be filled to its last byte without a zero, so the copy is one byte
        // longer to make the string searches below stop.
        char url[sizeof s.url + 1] = {0};
        memcpy(url, s.url, sizeof s.url);
        brd_url_address(url, &addr, &port);
        printf("get brd ipaddr:%x, port:%d\n", addr, port);
        printf("url:%s\n", url);
        // The searches cover all text after "format=", not just its value, so the order matters:
        // "format=celt&x=ts" is audio because celt is tested first. A URL with no "format=" counts
        // as audio. An unrecognised format ends the whole command, whatever actType is.
        if (const char* format = strstr(url, "format=")) {
            if (strstr(format, "celt") != nullptr) {
                printf("audio brd!!!!!!\n");
            } else if (strstr(format, "ts") != nullptr) {
                printf("video brd!!!!!!\n");
                video = true;
            } else {
                printf("Cant get brd format!!!\n");
                return;
            }
        }
        picture = strstr(url, "picture_enable=1") != nullptr;
    }
    switch (s.actType) {
    case eMQTT_SRV_BRD_ACT_TYPE_START: {
        tSvcDgtBrdStartMsg rec{};
        rec.sessionId = s.sessId;
        rec.addr = addr;
        rec.port = port;
        // Video alone decides the session type, while the stream bits add up. Video with bit 0x100
        // in brdType gives type 9 and 0x01 | 0x02 | 0x80 = 0x83; audio with a picture gives type 2
        // and 0x03.
        rec.sessionType = video ? 9 : 2;
        rec.streamType = 0x01;
        if (video || picture) rec.streamType |= 0x02;
        if (s.brdType & 0x100) rec.streamType |= 0x80;
        // The name is copied as a whole array, so both sides must have the same size; a change to
        // one of them stops the build here.
        static_assert(sizeof rec.taskName == sizeof s.taskName, "task name");
        memcpy(rec.taskName, s.taskName, sizeof rec.taskName);
        printf("Rcv brd start command\n");
        post_record(eSVC_MSG_TYPE_DGT_BRD_START, rec);
        break;
    }
    case eMQTT_SRV_BRD_ACT_TYPE_STOP: {
        printf("Rcv brd stop command\n");
        // The stop message names its session, whereas pause and resume below are sent without a
        // body.
        post_record(eSVC_MSG_TYPE_DGT_BRD_STOP, tSvcDgtBrdStopMsg{s.sessId});
        break;
    }
    case eMQTT_SRV_BRD_ACT_TYPE_PAUSE:
        printf("Rcv brd pause command\n");
        post(eSVC_MSG_TYPE_BRDCST_OFF);
        break;
    case eMQTT_SRV_BRD_ACT_TYPE_RESUME:
        printf("Rcv brd resume command\n");
        post(eSVC_MSG_TYPE_BRDCST_ON);
        break;
    default:
        break;
    }
}

void proc_ip_call(const tDevIpTalkCtrl& s)
{
    // One byte longer than the field, so the text is terminated even when it fills the field
    // completely.
    char ip[sizeof s.peerIp + 1] = {0};
    memcpy(ip, s.peerIp, sizeof s.peerIp);
    tSvcIpTalkReqMsg rec{};
    rec.action = s.action;
    // A text that is not an IPv4 address gives peer 0, and the request is still posted.
    rec.peer.set(ipv4_of(ip));
    rec.port.set(static_cast<uint16_t>(s.port));
    post_record(eSVC_MSG_TYPE_IP_TALK_REQ_RESULT, rec);
}

// Entries not selected by idMask stay 0 in the record. An idMask of 0x0D copies only cmd[2] and
// cmd[3], because ids 0 and 1 are skipped even when their bits are set.
void proc_rf(const tRfDevCtrl& s)
{
    tSvcRfDevCtrlMsg rec{};
    // sizeof serves as the entry count, which holds while an entry is one byte. The shift needs
    // ids below 32, so cmd must not grow past 32 entries.
    for (unsigned id = 2; id < sizeof rec.cmd; ++id) {
        if (s.idMask & (1u << id)) rec.cmd[id] = s.cmd[id];
    }
    post_record(eSVC_MSG_TYPE_RF_DEV_CTRL, rec);
}

void proc_get_config(int32_t configType)
{
    PubDeviceCfgToServer(configType);
    // A configType of -1 asks for everything, so the other reports follow the device one. Any
    // other value is answered by PubDeviceCfgToServer alone.
    if (configType != -1) return;
    PubSensorsCfgToServer();
    PubRfCfgToServer();
    PubPowerInterfaceCfgToServer();
    PubEleClockCfgToServer();
    PubDevStartTypeToLocalServer();
    Pub5gMicEqCfgToServer();
    PubThirdAudCfgToServer();
}

void proc_logo_upgrade(const tMqttLogoPicUpgrade& s)
{
    tSvcLogoUpgradeMsg rec{};
    // The text is copied as a whole array, so the two fields must keep equal sizes.
    static_assert(sizeof rec.info == sizeof s.logoUpgradeInfo, "logo upgrade text");
    memcpy(rec.info, s.logoUpgradeInfo, sizeof rec.info);
    rec.syncVal = s.syncVal;
    rec.type = s.type;
    post_record(eSVC_MSG_TYPE_LOGO_PIC_UPGRADE, rec);
}

void proc_serial_trans(const tTransparentTransmissionCmd& s)
{
    post_record(eSVC_MSG_TYPE_SET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_CMD, s);
}

void proc_ele_clock_mode(const tEleClockModeCtrl& s)
{
    tSvcEleClockModeMsg rec{};
    rec.mode = s.eleClockMode;
    rec.cmdNum = s.cmdNum;
    post_record(eSVC_MSG_TYPE_SET_ELE_CLOCK_MODE, rec);
}

}  // namespace

// Takes the command by value; the pointers given to post and to the upgrade call point into this
// copy, which ends when the function returns. cmdType must name the member that was filled in. The
// result is 0 for every command, including unknown ones.
int procSrvToDevCtrlCmd(tMqttDevCtrlCmd devCtrlCmd)
{
    const auto& c = devCtrlCmd.cmd;
    switch (devCtrlCmd.cmdType) {
    case eTMQTT_DEV_CTRL_TYPE_DEV_ST_CTRL:
        proc_dev_state(c.devStCtrl);
        break;
    case eTMQTT_DEV_CTRL_TYPE_CHNNL_SWITCH:
        // The two channel selections have separate mask bits, so one command can set either or
        // both.
        if (c.chnnlCtrl.chnCmdMask & 0x01) post_byte(eSVC_MSG_TYPE_SEC_DISP_SELECT, c.chnnlCtrl.prevChnnl);
        if (c.chnnlCtrl.chnCmdMask & 0x02) post_byte(eSVC_MSG_TYPE_VGA_PRJ_SELECT, c.chnnlCtrl.prjChnnl);
        break;
    case eTMQTT_DEV_CTRL_TYPE_VOL_CTRL:
        proc_volume(c.devVolCtrl);
        break;
    case eTMQTT_DEV_CTRL_TYPE_IC_AUTH_RESULT:
        proc_auth_result(c.icAuthResult);
        break;
    case eTMQTT_DEV_CTRL_TYPE_GET_STATUS:
        PubDeviceAllStateToServer();
        break;
    case eTMQTT_DEV_CTRL_TYPE_BRD_CTRL:
        proc_broadcast(c.brdCtrlInfo);
        break;
    case eTMQTT_DEV_CTRL_TYPE_IP_CALL_CMD:
        proc_ip_call(c.ipTalkCmd);
        break;
    case eTMQTT_DEV_CTRL_TYPE_QRCODE_INFO:
        // The length stops at the text's zero or at the end of the field, so the terminator is not
        // counted in the message.
        post(eSVC_MSG_TYPE_SET_QRCODE, c.qrCode.info,
             static_cast<uint32_t>(strnlen(c.qrCode.info, sizeof c.qrCode.info)));
        break;
    case eTMQTT_DEV_CTRL_TYPE_RF_DEV_CTRL:
        proc_rf(c.rfCtrl);
        break;
    case eTMQTT_DEV_CTRL_TYPE_BASE_INFO_REQ:
        PubDeviceBaseInfoToServer();
        PubDeviceAuxDevsToServer();
        break;
    case eTMQTT_DEV_CTRL_TYPE_DEV_UPGRADE: {
        const char* url = c.devUpgradeInfo.upgradeInfo;
        // The length is bounded by the field, and is passed along because a text that fills the
        // field has no terminating zero.
        up::procServerUpgradeApp(static_cast<uint32_t>(strnlen(url, sizeof c.devUpgradeInfo.upgradeInfo)), url);
        break;
    }
    case eTMQTT_DEV_CTRL_TYPE_LOGO_PIC_UPGRADE:
        proc_logo_upgrade(c.logoPicUpgradeInfo);
        break;
    case eTMQTT_DEV_CTRL_TYPE_CLEAR_TROUBLE: {
        tSvcTroubleClearMsg rec{};
        rec.troubles.set(c.trbClear.trouble);
        post_record(eSVC_MSG_TYPE_CLEAR_TRB_CMD, rec);
        break;
    }
    case eTMQTT_DEV_CTRL_TYPE_GET_DEV_CONFIG:
        proc_get_config(c.devGetConfig.configType);
        break;
    case eTMQTT_DEV_CTRL_TYPE_GET_RF_CONFIG:
        printf("enter procSrvGetRfCfg\n");
        PubRfCfgToServer();
        break;
    case eTMQTT_DEV_CTRL_TYPE_RECORD_CTRL_CMD:
        post_byte(eSVC_MSG_TYPE_RECORD_CTRL, c.recordCmd.action);
        break;
    case eTMQTT_DEV_CTRL_TYPE_TELNET_CTRL:
        post_byte(eSVC_MSG_TYPE_TELNET_CTRL, c.telnetCmd.cmd);
        break;
    case eTMQTT_DEV_CTRL_TYPE_SERIAL_TRANSPARENT_TRANSMISSION_CMD:
        proc_serial_trans(c.serialTransCmd);
        break;
    case eTMQTT_DEV_CTRL_TYPE_GET_IC_SYNC_VALUE_CONFIG:
        PubIcDataSyncCfgToServer();
        break;
    case eTMQTT_DEV_CTRL_TYPE_ELE_CLOCK_MODE_CTRL:
        proc_ele_clock_mode(c.eleClockModeCmd);
        break;
    case eTMQTT_DEV_CTRL_TYPE_HUAWEI_SCREEN_CTRL_CMD:
        // Anything other than the open command counts as close; the screen id is sent in both
        // cases.
        post_byte(c.huaweiScrCmd.cmd == eHUAWEI_SCREEN_CMD_TYPE_OPEN ? eSVC_MSG_TYPE_OPEN_HUAWEI_SCREEN
                                                                     : eSVC_MSG_TYPE_CLOSE_HUAWEI_SCREEN,
                  c.huaweiScrCmd.scrId);
        break;
    case eTMQTT_DEV_CTRL_TYPE_MAGNETIC_LOCK_CTRL:
        post_byte(eSVC_MSG_TYPE_ELE_LOCK, c.magneticLockCmd.action);
        break;
    case eTMQTT_DEV_CTRL_TYPE_RESET_PASSWORD:
        // Sends the whole fixed-size field, including the bytes after the text, unlike the QR code
        // above.
        post(eSVC_MSG_TYPE_RESET_PASSWORD, c.restPasswdData.password, sizeof c.restPasswdData.password);
        break;
    case eTMQTT_DEV_CTRL_TYPE_REPORT_AUX_DEV:
        post(eSVC_MSG_TYPE_REPORT_AUX_DEV_CFG, &c.AuxDevInfoCfg, sizeof c.AuxDevInfoCfg);
        break;
    case eTMQTT_DEV_CTRL_TYPE_WEB_LOGIN_REQ:
        post(eSVC_MSG_TYPE_WEB_LOGIN_REQ);
        break;
    default:
        break;
    }
    return 0;
}
