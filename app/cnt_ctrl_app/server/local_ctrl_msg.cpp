/*
 * Turns the open-API service's local-only JSON messages into control records and carries those
 * records out. The parser picks the kind by the text under "primative", and fill_record copies
 * that kind's members into the matching part of the record. procLocalServerToDevCtrlCmd later
 * switches on the stored kind and posts messages for the manager. The record holds copies only, so
 * it outlives the JSON object it came from.
 */
#include "app/cnt_ctrl_app/server/local_ctrl_msg.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/json_read.h"
#include "app/cnt_ctrl_app/server/mqtt_ctrl_msg.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/json_fields.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"

namespace {

// One accepted "primative" text and the kind it selects.
struct tLocalKind {
    const char* name;
    eLocalServerCtrlType type;
};

constexpr tLocalKind kLocalKinds[] = {
    {"NfcDetect", eLOCAL_SERVER_CTRL_TYPE_NFC_DETECT_CTRL},
    {"ReportTroubles", eLOCAL_SERVER_CTRL_TYPE_REPORT_TROUBLES},
    {"ReportUserFeedback", eLOCAL_SERVER_CTRL_TYPE_REPORT_USER_FEEDBACK},
    {"DevNotifyActon", eLOCAL_SERVER_CTRL_TYPE_NOTIFY_ACTION},
    {"ScreenCtrl", eLOCAL_SERVER_CTRL_TYPE_SCREEN_CTRL},
};

// The trouble keys in the order of their mask bits and indexes.
constexpr const char* kTroubleKeys[] = {"system", "pc", "audio", "projector", "bigScreen", "lectureTable"};
constexpr uint8_t TROUBLE_COUNT = sizeof kTroubleKeys / sizeof kTroubleKeys[0];

// "DevNotifyActon" of this type answers the class-over notice.
constexpr uint8_t NOTIFY_ACTION_CLASS_OVER = 1;
// First byte of the extended device action that carries the answer.
constexpr uint8_t DEV_CTRL_EXT_NOTIFY = 7;

constexpr uint8_t SCREEN_ACT_TOGGLE = 0;
constexpr uint8_t SCREEN_ACT_UP = 1;
constexpr uint8_t SCREEN_ACT_DOWN = 2;

// The member narrowed to 8 bits; 0 when missing.
uint8_t u8_member(json_object* obj, const char* key)
{
    int32_t v = 0;
    json_int_member(obj, key, &v);
    // The cast keeps the low 8 bits, so 256 becomes 0 and 257 becomes 1.
    return static_cast<uint8_t>(v);
}

// Needs a zeroed record: the trouble mask is built by OR, and a missing card number leaves icCard
// untouched. Returns -1 only for an NFC message without "type" or for a kind outside the switch.
int fill_record(json_object* obj, eLocalServerCtrlType type, tMqttDevCtrlCmd* rec)
{
    // The number of a local kind is stored in a field of another enum type, so the record must go
    // to procLocalServerToDevCtrlCmd, which compares it with the local kinds again.
    rec->cmdType = static_cast<eMqttDevCtrlType>(type);
    switch (type) {
    case eLOCAL_SERVER_CTRL_TYPE_NFC_DETECT_CTRL: {
        tNfcDetectCtrl& nfc = rec->cmd.nfcDetectData;
        int32_t authType = 0;
        if (!json_int_member(obj, "type", &authType)) return -1;
        nfc.authType = static_cast<uint8_t>(authType);
        json_object* card = json_member(obj, "icCard");
        // A card that is missing or not a string is no error: icCard stays an empty text and the
        // message is accepted.
        if (json_object_is_type(card, json_type_string)) {
            json_copy_text(reinterpret_cast<char*>(nfc.icCard), sizeof nfc.icCard, json_object_get_string(card),
                           sizeof nfc.icCard);
        }
        return 0;
    }
    case eLOCAL_SERVER_CTRL_TYPE_REPORT_TROUBLES: {
        troubles_info_Typedef& trb = rec->cmd.troublesData;
        // Must keep the order of kTroubleKeys, because index i picks the key, the field and the
        // mask bit together.
        uint8_t* fields[TROUBLE_COUNT] = {&trb.system,    &trb.pc,        &trb.audio,
                                          &trb.projector, &trb.bigScreen, &trb.lectureTable};
        for (uint8_t i = 0; i < TROUBLE_COUNT; i++) {
            *fields[i] = u8_member(obj, kTroubleKeys[i]);
            // With pc (index 1) and projector (index 3) non-zero the mask is 2 + 8 = 10. The test
            // sees the narrowed value, so a reported 256 sets no bit.
            if (*fields[i] != 0) trb.stCmdMask |= static_cast<uint8_t>(1u << i);
        }
        return 0;
    }
    case eLOCAL_SERVER_CTRL_TYPE_REPORT_USER_FEEDBACK: {
        tUserFeedback& fb = rec->cmd.userFeedback;
        fb.prjValue = u8_member(obj, "projector");
        fb.audValue = u8_member(obj, "audio");
        fb.pcValue = u8_member(obj, "pc");
        fb.centValue = u8_member(obj, "system");
        return 0;
    }
    case eLOCAL_SERVER_CTRL_TYPE_NOTIFY_ACTION:
        rec->cmd.notifyAction.type = u8_member(obj, "type");
        rec->cmd.notifyAction.action = u8_member(obj, "action");
        return 0;
    case eLOCAL_SERVER_CTRL_TYPE_SCREEN_CTRL:
        rec->cmd.screenCtrl.id = u8_member(obj, "id");
        rec->cmd.screenCtrl.action = u8_member(obj, "action");
        return 0;
    }
    return -1;
}

void procNfcDetectCtrl(const tNfcDetectCtrl& nfc)
{
    const char* card = reinterpret_cast<const char*>(nfc.icCard);
    // The length excludes the terminating zero and is bounded by the array, so the log and the
    // message carry just the card's characters.
    const size_t len = strnlen(card, sizeof nfc.icCard);
    WriteFlaggedEventLine("[Authentication Request Events] in %s: ic card data: %.*s", "procNfcDetectCtrl",
                          static_cast<int>(len), card);
    SendNfcDetectDataToMgrCtrl(eMSG_SRC_TYPE_LOCAL_SERVER, eSVC_MSG_TYPE_IC_READER_DATA, nfc.icCard,
                               static_cast<uint32_t>(len));
}

void procScreenCtrl(const tScreenCtrl& scr)
{
    switch (scr.action) {
    case SCREEN_ACT_UP:
        sendMsgToMgmt(eSVC_MSG_TYPE_SCR_SCROLL_UP_START, nullptr, 0);
        break;
    case SCREEN_ACT_DOWN:
        sendMsgToMgmt(eSVC_MSG_TYPE_SCR_SCROLL_DOWN_START, nullptr, 0);
        break;
    case SCREEN_ACT_TOGGLE:
        sendMsgToMgmt(sys_state_get_screen_state() == eSCR_SCROLL_STAT_UP ? eSVC_MSG_TYPE_SCR_SCROLL_UP_START
                                                                          : eSVC_MSG_TYPE_SCR_SCROLL_DOWN_START,
                      nullptr, 0);
        break;
    // The parser does not check the action's range; other values end here without a message.
    default:
        break;
    }
}

}  // namespace

int ParseLocalServerCtrlMsg(const char* dataP, tMqttDevCtrlCmd* devCtrlCmdP)
{
    if (dataP == nullptr || devCtrlCmdP == nullptr) return -1;
    // Text that is not JSON reaches the lambda as a null object, so the record is still zeroed
    // before -1 comes back.
    return json_with_parsed_text(dataP, [&](json_object* obj) { return ParseLocalServerCtrlObj(obj, devCtrlCmdP); });
}

int ParseLocalServerCtrlObj(json_object* obj, tMqttDevCtrlCmd* devCtrlCmdP)
{
    if (devCtrlCmdP == nullptr) return -1;
    // Comes before the null check on obj, so a caller that passes no object gets an empty record.
    // A refusal inside fill_record can still leave cmdType set.
    memset(devCtrlCmdP, 0, sizeof *devCtrlCmdP);
    if (obj == nullptr) return -1;
    printf("Get local servr json string:%s\n", json_object_to_json_string(obj));
    int ret = -1;
    json_object* kindObj = json_member(obj, "primative");
    if (kindObj == nullptr) {
        PrintErrorLine("get primative obj error\n");
    } else {
        // The text belongs to kindObj and is valid only while obj lives. A value that is not a
        // string comes out as its JSON text, for example the number 5 as "5", and matches no name.
        const char* kind = json_object_get_string(kindObj);
        const tLocalKind* found = nullptr;
        // The names in the table differ, so running on after a match cannot change the result.
        for (const tLocalKind& k : kLocalKinds) {
            if (strcmp(kind, k.name) == 0) found = &k;
        }
        if (found == nullptr) {
            PrintErrorLine("get unsupported local server cmd:%s\n", kind);
        } else {
            ret = fill_record(obj, found->type, devCtrlCmdP);
        }
    }
    return ret;
}

int procLocalServerToDevCtrlCmd(tMqttDevCtrlCmd devCtrlCmd)
{
    // The cast lets the local kinds serve as case labels although the field has another enum type.
    switch (static_cast<uint32_t>(devCtrlCmd.cmdType)) {
    case eLOCAL_SERVER_CTRL_TYPE_NFC_DETECT_CTRL:
        procNfcDetectCtrl(devCtrlCmd.cmd.nfcDetectData);
        break;
    case eLOCAL_SERVER_CTRL_TYPE_REPORT_TROUBLES:
        for (uint8_t i = 0; i < TROUBLE_COUNT; i++) {
            if ((devCtrlCmd.cmd.troublesData.stCmdMask & (1u << i)) != 0) {
                // One message per set bit, carrying the trouble's index and not the reported
                // value: mask 10 posts two messages, with 1 and 3.
                PostSvcRecord(eMSG_SRC_TYPE_MQTT, eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, tSvcByteMsg{i});
            }
        }
        break;
    case eLOCAL_SERVER_CTRL_TYPE_REPORT_USER_FEEDBACK: {
        const tUserFeedback& fb = devCtrlCmd.cmd.userFeedback;
        // The four ratings go by position: projector, audio, pc, system.
        const tSvcUserFeedbackMsg rec = {{fb.prjValue, fb.audValue, fb.pcValue, fb.centValue}};
        PostSvcRecord(eMSG_SRC_TYPE_MQTT, eSVC_MSG_TYPE_USER_FEEDBACK_ACT, rec);
        break;
    }
    case eLOCAL_SERVER_CTRL_TYPE_NOTIFY_ACTION:
        // A notification answer of another type posts nothing, and the function still returns 0.
        if (devCtrlCmd.cmd.notifyAction.type == NOTIFY_ACTION_CLASS_OVER) {
            const tSvcDevCtrlExtMsg rec = {DEV_CTRL_EXT_NOTIFY, 0, devCtrlCmd.cmd.notifyAction.action};
            PostSvcRecord(eMSG_SRC_TYPE_MQTT, eSVC_MSG_TYPE_DEV_CTRL_EXT_ACT, rec);
        }
        break;
    case eLOCAL_SERVER_CTRL_TYPE_SCREEN_CTRL:
        procScreenCtrl(devCtrlCmd.cmd.screenCtrl);
        break;
    default:
        break;
    }
    return 0;
}
