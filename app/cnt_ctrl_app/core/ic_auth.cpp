/*
 * Signs people in by card or face, powers the room on for an accepted one and, in insert-card
 * mode, off again when the card stays away. The handlers share one record, reached through info(),
 * with the card id, user id, status and idle counter. A card reading goes to the server when the
 * device is online, otherwise to the local list; the answer returns through
 * proc_srv_ic_id_auth_result, and proc_ic_info_auth_after_time_out falls back to the list. Face
 * sign-ins start in proc_face_ai_st_report and end in proc_srv_user_id_auth_result.
 */
#include "app/cnt_ctrl_app/core/ic_auth.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/lock_act.h"
#include "app/cnt_ctrl_app/core/power_seq.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/records/record_file.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr uint32_t IC_BEEP_MS = 200;
// Compared with a counter that grows by one per call of proc_ic_id_keep_alive, so it means seconds
// only while that runs once a second.
constexpr uint32_t IC_KEEP_ALIVE_LEAVE_S = 5;
constexpr uint32_t IC_LIST_MAX = 15000;
// Bytes in front of the card entries; local_list_has uses only the second four, the entry count.
constexpr size_t IC_LIST_HEAD = 8;
// 4294967295 has ten digits, so a longer text is refused before any arithmetic.
constexpr size_t IC_LOCAL_DIGITS_MAX = 10;
constexpr size_t FACE_REQ_BUF_LEN = 100;
constexpr uint32_t AUTH_REQ_ID_LEN = 31;

icReadCtrlInfo& info()
{
    return cnt_mgmr().gIcCardCtrlInfo;
}

bool is_on(eOsBool v)
{
    return v != eOS_FALSE;
}

bool online()
{
    return is_on(IsDevOnLine());
}

bool sys_enabled()
{
    return central_ctrl_get_sys_enable_stat() != 0;
}

bool pwr_opt_is(uint8_t opt)
{
    return central_ctrl_get_sys_pwr_opt() == opt;
}

// Copies at most dst - 1 bytes of an id field and terminates it.
template <size_t N>
void copy_id(char (&dst)[N], const void* src, size_t len)
{
    // Clears the whole field so that no tail of a longer earlier id survives.
    memset(dst, 0, N);
    // The source needs no terminator: a full 32-byte field copied into 31 bytes gives n = 30 and
    // leaves the last byte 0.
    const size_t n = strnlen(static_cast<const char*>(src), std::min(len, N - 1));
    memcpy(dst, src, n);
}

// An exact match, not a prefix match: "12" and "123" differ at the terminator. An empty text
// equals an empty stored id.
bool same_card(const char* text)
{
    return strncmp(info().icId, text, sizeof info().icId) == 0;
}

// Returns at once; the one-shot timer ends the tone later.
void beep()
{
    StartIcReaderBeep();
    tVosTmId id = VOS_INVALID_TMID;
    VosEventTimer(IC_BEEP_MS, &id, CloseIcReaderBeep, nullptr, 0, VOS_TIMER_ONE_SHOT);
}

void lock_if_flash_ic()
{
    if (pwr_opt_is(CNT_SYS_PWR_OPT_TYPE_FLASH_IC)) proc_ctrl_ele_lock_act();
}

// Sets only the status in the record, so callers deal with the idle counter and the leave flag
// themselves. The site number tells calls from the same function apart in the event log.
void accept(const char* fn, int site)
{
    info().authSt = eAUTH_STATUS_SUCC;
    ic_auth_info_publish();
    beep();
    WriteFlaggedEventLine("[Sys Pwron Events] in %s,%d", fn, site);
    sys_ctrl_power_on();
    // Has to follow the power-on, because proc_ctrl_ele_lock_act does nothing while the room is
    // off.
    lock_if_flash_ic();
}

void ask_server(const char* fn, int site)
{
    tMgmrTimers& t = cnt_mgmr().timers;
    // Started only from 0, so presenting the card again does not restart a wait that is already
    // running.
    if (t.IcDataAuthTimer == 0) t.IcDataAuthTimer = 1;
    WriteFlaggedEventLine("[Authentication Request Events] in %s,%d: ic card data: %s", fn, site, info().icId);
    cnt_mgmr().procs.SendIcIdAuthReq(reinterpret_cast<const uint8_t*>(info().icId),
                                     static_cast<uint8_t>(strnlen(info().icId, sizeof info().icId)),
                                     eUSER_AUTH_TYPE_IC_CARD);
}

// Passes a length of 31 however short the text is, so card must be a whole id field and not a
// short string.
void send_panel_reject(const char* card)
{
    cnt_mgmr().procs.CntCtrlSendIcAuthResultToPanel(0, 0, AUTH_REQ_ID_LEN, reinterpret_cast<const uint8_t*>(card));
}

// The card stays stored as FAILED. Further readings of it are ignored by same_card_again until
// proc_ic_id_keep_alive clears the record.
void reject(uint32_t printed)
{
    info().authSt = eAUTH_STATUS_FAILED;
    ic_auth_info_publish();
    send_panel_reject(info().icId);
    printf("id card auth send result to panel:%u\n", printed);
}

void face_ai_result(uint8_t type, const char* userId)
{
    uint8_t msg[FACE_AI_AUTH_RESULT_LEN] = {type};
    // The id starts after the type byte; one of 31 characters fills the message to its end without
    // a terminator.
    memcpy(msg + 1, userId, strnlen(userId, FACE_AI_AUTH_RESULT_LEN - 1));
    cnt_mgmr().procs.SendMsgToFaceAiMgmt(FACE_AI_MSG_FACE_AUTH_RESULT, msg, sizeof msg);
}

void clear_record()
{
    ic_auth_info_clear();
}

// 1 to 10 decimal digits, at most 4294967295, not 0.
bool card_number(const char* text, uint32_t* out)
{
    const size_t n = strlen(text);
    if (n == 0 || n > IC_LOCAL_DIGITS_MAX) return false;
    // 64 bits hold any ten digits, so 4294967296 is seen as too large below instead of wrapping to
    // 0. Leading zeros count as digits but do not change the value.
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (v == 0 || v > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// Builds the value byte by byte, so p needs no alignment and the result does not depend on the
// host's byte order.
uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool local_list_has(uint32_t card)
{
    auto g = sys_cfg_get_ic_data_sync_cfg();
    const long size = record_file_size(REC_PATH_IC_DATA);
    // The cast keeps the comparison signed; a negative size then counts as too small rather than
    // as a huge unsigned number.
    if (size < static_cast<long>(IC_LIST_HEAD)) return false;
    uint8_t head[IC_LIST_HEAD];
    if (record_file_read(REC_PATH_IC_DATA, head, sizeof head) != static_cast<long>(sizeof head)) return false;
    // Limits the count in the header to what the file can hold: 20 bytes leave (20 - 8) / 4 = 3
    // entries, even if the header says 100.
    const uint64_t fits = static_cast<uint64_t>(size - static_cast<long>(IC_LIST_HEAD)) / 4;
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(le32(head + 4), fits));
    if (count == 0) return false;
    std::vector<uint8_t> entries(static_cast<size_t>(count) * 4);
    const long n = record_file_read(REC_PATH_IC_DATA, entries.data(), entries.size(), IC_LIST_HEAD);
    if (n < 0) return false;
    // Card 16909060 (0x01020304) also matches an entry that reads 0x04030201.
    const uint32_t swapped = __builtin_bswap32(card);
    // A read that ends inside an entry drops the partial one: 10 bytes give the entries at 0 and 4
    // only.
    for (size_t i = 0; i + 4 <= static_cast<size_t>(n); i += 4) {
        const uint32_t e = le32(&entries[i]);
        if (e != 0 && (e == card || e == swapped)) return true;
    }
    return false;
}

// Offline: the stored card is checked against the local list; a listed card
// is accepted (true), another rejected.
bool local_accept_stored(const char* fn, int site)
{
    if (!is_on(proc_srv_ic_id_local_auth(reinterpret_cast<const uint8_t*>(info().icId),
                                         static_cast<uint32_t>(strnlen(info().icId, sizeof info().icId))))) {
        reject(static_cast<uint32_t>(sizeof info().icId));
        return false;
    }
    info().timeoutVal = 0;
    accept(fn, site);
    return true;
}

// Expects the new id to be in the record already. True only for a local power-on; on the server
// path the power-on comes with the answer.
eOsBool new_card(const char* fn)
{
    icReadCtrlInfo& r = info();
    if (r.authSt == eAUTH_STATUS_SUCC) {
        // Someone is signed in: the new card takes over without a power-on.
        if (online()) {
            // The status stays SUCC meanwhile. A yes for this card then returns before accept and
            // causes no second power-on, a no turns the status into FAILED, and the time-out
            // check, which wants REQ, does nothing.
            ask_server(fn, 1);
            return eOS_FALSE;
        }
        if (!is_on(proc_srv_ic_id_local_auth(reinterpret_cast<const uint8_t*>(r.icId),
                                             static_cast<uint32_t>(strnlen(r.icId, sizeof r.icId))))) {
            reject(static_cast<uint32_t>(sizeof r.icId));
            return eOS_FALSE;
        }
        r.timeoutVal = 0;
        cnt_mgmr().gICcardLeaveFlag = eOS_FALSE;
        IcSuccessdDelayUsedAction();
        beep();
        // Removes the previous user's id and face mark before the record is published for the new
        // card.
        memset(r.userId, 0, sizeof r.userId);
        r.curAuthType = eUSER_AUTH_TYPE_IC_CARD;
        r.faceAuthFlag = false;
        ic_auth_info_publish();
        printf("Local change to new ic card user\n");
        lock_if_flash_ic();
        return eOS_FALSE;
    }
    if (!sys_enabled()) return eOS_FALSE;
    cnt_mgmr().gICcardLeaveFlag = eOS_FALSE;
    r.curAuthType = eUSER_AUTH_TYPE_IC_CARD;
    r.timeoutVal = 0;
    if (online()) {
        // Marks the request as open; proc_ic_info_auth_after_time_out acts only in this state.
        r.authSt = eAUTH_STATUS_REQ;
        ask_server(fn, 2);
        return eOS_FALSE;
    }
    memset(r.userId, 0, sizeof r.userId);
    r.faceAuthFlag = false;
    return local_accept_stored(fn, 3) ? eOS_TRUE : eOS_FALSE;
}

// Handles a repeated reading by status: a refused card is ignored, an accepted one counts as still
// present, and in other states the check is made again.
eOsBool same_card_again(const char* fn)
{
    icReadCtrlInfo& r = info();
    switch (r.authSt) {
    case eAUTH_STATUS_FAILED:
        // The idle counter is left running, so a refused card that stays on the reader still has
        // its record cleared and can then be tried afresh.
        return eOS_FALSE;
    case eAUTH_STATUS_SUCC:
        r.timeoutVal = 0;
        cnt_mgmr().gICcardLeaveFlag = eOS_FALSE;
        IcSuccessdDelayUsedAction();
        if (is_on(sys_state_get_sys_power())) lock_if_flash_ic();
        return eOS_FALSE;
    default:
        r.timeoutVal = 0;
        cnt_mgmr().gICcardLeaveFlag = eOS_FALSE;
        if (online()) {
            r.curAuthType = eUSER_AUTH_TYPE_IC_CARD;
            ask_server(fn, 4);
            return eOS_FALSE;
        }
        return local_accept_stored(fn, 5) ? eOS_TRUE : eOS_FALSE;
    }
}

}  // namespace

eOsBool proc_srv_ic_id_local_auth(const uint8_t* pMsg, uint32_t dataLen)
{
    // At most 32 bytes, so text keeps the terminator that card_number relies on. A length of 0
    // gives an empty text, which is refused there.
    if (pMsg == nullptr || dataLen > 32) return eOS_FALSE;
    char text[33] = {};
    memcpy(text, pMsg, dataLen);
    uint32_t card = 0;
    if (!card_number(text, &card)) return eOS_FALSE;
    return local_list_has(card) ? eOS_TRUE : eOS_FALSE;
}

eOsBool proc_ic_reader_idinfo(const uint8_t* pMsg, uint32_t dataLen)
{
    if (pMsg == nullptr || dataLen == 0) return eOS_FALSE;
    if (dataLen > IC_CARD_TEXT_MAX) {
        PrintErrorLine("card number of %u bytes is too long\n", dataLen);
        return eOS_FALSE;
    }
    char text[IC_CARD_TEXT_MAX + 2] = {};
    memcpy(text, pMsg, dataLen);
    printf("rcv data info:%s, current result:%d\n", text, static_cast<int>(info().authSt));
    if (!same_card(text)) {
        // Stored before any check: the local check reads the id from the record, and same_card
        // matches the server's answer against it.
        copy_id(info().icId, text, sizeof text);
        return new_card("proc_ic_reader_idinfo");
    }
    return same_card_again("proc_ic_reader_idinfo");
}

void proc_ic_info_auth_after_time_out()
{
    icReadCtrlInfo& r = info();
    // A pending face request is also in state REQ, but proc_face_ai_st_report empties the card id,
    // so the last condition keeps it out.
    if (r.authSt != eAUTH_STATUS_REQ || !sys_enabled() || r.icId[0] == '\0') return;
    if (!is_on(proc_srv_ic_id_local_auth(reinterpret_cast<const uint8_t*>(r.icId),
                                         static_cast<uint32_t>(strnlen(r.icId, sizeof r.icId))))) {
        // The status stays REQ, so a late yes from the server can still sign this card in, and
        // another reading repeats the check.
        send_panel_reject(r.icId);
        return;
    }
    r.authSt = eAUTH_STATUS_SUCC;
    r.curAuthType = eUSER_AUTH_TYPE_IC_CARD;
    memset(r.userId, 0, sizeof r.userId);
    r.timeoutVal = 0;
    cnt_mgmr().gICcardLeaveFlag = eOS_FALSE;
    r.faceAuthFlag = false;
    ic_auth_info_publish();
    beep();
    WriteFlaggedEventLine("[Sys Pwron Events] in %s", "proc_ic_info_auth_after_time_out");
    sys_ctrl_power_on();
    lock_if_flash_ic();
    // There is no return value to report the power-on with, so the state is published here.
    cnt_mgmr().procs.PubDeviceAllStateToServer();
}

eOsBool proc_srv_ic_id_auth_result(const uint8_t* pMsg, uint32_t dataLen)
{
    if (pMsg == nullptr || dataLen < SVC_IC_AUTH_RESULT_SHORT_LEN) return eOS_FALSE;
    tSvcIcAuthResultMsg rec{};
    // A short message leaves the rest of rec zero, and a longer one is cut to the record.
    memcpy(&rec, pMsg, std::min<size_t>(dataLen, sizeof rec));
    char card[sizeof rec.front] = {};
    copy_id(card, rec.front, sizeof rec.front);
    icReadCtrlInfo& r = info();
    tMgmrTimers& t = cnt_mgmr().timers;
    t.IcDataAuthTimer = 0;
    const bool accepted = rec.result != 0;
    // An answer for a card other than the stored one: a no only goes to the panel and leaves the
    // stored card alone, a yes makes that card the signed-in one.
    if (!same_card(card)) {
        if (!accepted) {
            r.timeoutVal = 0;
            send_panel_reject(card);
            return eOS_FALSE;
        }
        if (!sys_enabled()) return eOS_FALSE;
        printf("change to new ic card user according to server auth\n");
        r.authSt = eAUTH_STATUS_SUCC;
        r.curAuthType = eUSER_AUTH_TYPE_IC_CARD;
        r.timeoutVal = 0;
        cnt_mgmr().gICcardLeaveFlag = eOS_FALSE;
        IcSuccessdDelayUsedAction();
        // Must come before accept, which publishes the record.
        copy_id(r.icId, card, sizeof card);
        accept("proc_srv_ic_id_auth_result", 1);
    } else {
        if (!accepted) {
            reject(dataLen);
            return eOS_FALSE;
        }
        cnt_mgmr().gICcardLeaveFlag = eOS_FALSE;
        r.timeoutVal = 0;
        IcSuccessdDelayUsedAction();
        // A yes for a card that is already signed in only refreshes its presence; the room is not
        // powered on again.
        if (!sys_enabled() || r.authSt == eAUTH_STATUS_SUCC) return eOS_FALSE;
        accept("proc_srv_ic_id_auth_result", 2);
    }
    // Only the full record carries a user id in its second field; the 33-byte form ends without
    // one.
    if (dataLen >= sizeof rec) {
        r.faceAuthFlag = true;
        copy_id(r.userId, rec.back, sizeof rec.back);
        face_ai_result(eUSER_AUTH_TYPE_IC_CARD, r.userId);
    }
    return eOS_TRUE;
}

// The fields are the other way round from the card answer: front holds the user id, back the card
// linked to it.
eOsBool proc_srv_user_id_auth_result(const uint8_t* pMsg, uint32_t datalen)
{
    if (pMsg == nullptr || datalen < SVC_IC_AUTH_RESULT_SHORT_LEN) return eOS_FALSE;
    tSvcIcAuthResultMsg rec{};
    memcpy(&rec, pMsg, std::min<size_t>(datalen, sizeof rec));
    printf("get srv user id auth, result:%d\n", rec.result);
    if (rec.result == 0) return eOS_FALSE;
    char user[sizeof rec.front] = {};
    copy_id(user, rec.front, sizeof rec.front);
    icReadCtrlInfo& r = info();
    eOsBool on = eOS_FALSE;
    // An answer for a user who is no longer the current face user must not change the record or
    // the power.
    if (r.curAuthType == eUSER_AUTH_TYPE_FACE_USER && strncmp(r.userId, user, sizeof r.userId) == 0) {
        r.authSt = eAUTH_STATUS_SUCC;
        r.faceAuthFlag = true;
        cnt_mgmr().gICcardLeaveFlag = eOS_FALSE;
        r.timeoutVal = 0;
        // With the linked card stored, presenting it later counts as the same card.
        if (datalen >= sizeof rec) copy_id(r.icId, rec.back, sizeof rec.back);
        ic_auth_info_publish();
        WriteFlaggedEventLine("[Sys Pwron Events] in %s: face user auth success", "proc_srv_user_id_auth_result");
        sys_ctrl_power_on();
        on = eOS_TRUE;
    }
    // Sent for an accepted user even if the record has moved on; only the return value tells
    // whether the room was powered on.
    face_ai_result(eUSER_AUTH_TYPE_FACE_USER, user);
    return on;
}

eOsBool proc_face_ai_st_report(const uint8_t* dataP, uint32_t dataLen)
{
    if (dataP == nullptr || dataLen < 1) return eOS_FALSE;
    const bool insertIc = pwr_opt_is(CNT_SYS_PWR_OPT_TYPE_INSERT_IC);
    if (dataP[0] == eFACE_AI_REQ_SYS_PWR_OFF) {
        printf("mgmt rcv face ai timeout\n");
        // In insert-card mode the card governs the power, so a face report neither switches the
        // room off nor starts a sign-in.
        if (insertIc) return eOS_FALSE;
        WriteFlaggedEventLine("[Sys Pwroff Events] in %s: face ai timeout", "proc_face_ai_st_report");
        sys_ctrl_power_off();
        clear_record();
        return eOS_TRUE;
    }
    if (dataP[0] != eFACE_AI_REQ_USER_ID_AUTH || dataLen < FACE_AI_USER_REPORT_LEN) return eOS_FALSE;
    icReadCtrlInfo& r = info();
    char user[sizeof r.userId] = {};
    copy_id(user, dataP + 1, FACE_AI_USER_REPORT_LEN - 1);
    printf("mgmt rcv face ai request for user switch, new userId:%s\n", user);
    if (insertIc) return eOS_FALSE;
    r.authSt = eAUTH_STATUS_REQ;
    r.curAuthType = eUSER_AUTH_TYPE_FACE_USER;
    r.timeoutVal = 0;
    r.faceAuthFlag = false;
    // Without a stored card, the time-out check for cards skips this request.
    memset(r.icId, 0, sizeof r.icId);
    copy_id(r.userId, user, sizeof user);
    ic_auth_info_publish();
    uint8_t buf[FACE_REQ_BUF_LEN] = {};
    memcpy(buf, r.userId, sizeof r.userId);
    // The type byte sits just behind the 31 id bytes and is not counted in the length passed
    // below. It is written after the id copy so that the copy cannot overwrite it.
    buf[AUTH_REQ_ID_LEN] = eUSER_AUTH_TYPE_FACE_USER;
    WriteFlaggedEventLine("[Authentication Request Events] in %s: face user data: %s", "proc_face_ai_st_report",
                          r.userId);
    cnt_mgmr().procs.SendIcIdAuthReq(buf, AUTH_REQ_ID_LEN, eUSER_AUTH_TYPE_FACE_USER);
    return eOS_FALSE;
}

eOsBool proc_ic_id_keep_alive()
{
    icReadCtrlInfo& r = info();
    const bool insertIc = pwr_opt_is(CNT_SYS_PWR_OPT_TYPE_INSERT_IC);
    // Accepted readings set this back to 0. With a delay of 30 in insert-card mode, the leave flag
    // is set on the fifth call without a reading and the room goes off on the thirtieth.
    r.timeoutVal++;
    if (r.timeoutVal >= IC_KEEP_ALIVE_LEAVE_S) {
        if (r.authSt == eAUTH_STATUS_FAILED) {
            clear_record();
            return eOS_FALSE;
        }
        if (insertIc && r.authSt == eAUTH_STATUS_SUCC) cnt_mgmr().gICcardLeaveFlag = eOS_TRUE;
    }
    const int delay = sys_state_get_ic_card_offline_pwr_off_delay_time();
    // A negative delay turns the power-off away before the unsigned cast; a delay of 0 is reached
    // on every call.
    if (delay < 0 || r.timeoutVal < static_cast<uint32_t>(delay)) return eOS_FALSE;
    cnt_mgmr().gICcardLeaveFlag = eOS_TRUE;
    r.timeoutVal = 0;
    if (insertIc && is_on(sys_state_get_sys_power()) && r.authSt == eAUTH_STATUS_SUCC) {
        WriteFlaggedEventLine("[Sys Pwroff Events] in %s: ic card keep alive timeout", "proc_ic_id_keep_alive");
        sys_ctrl_power_off();
        clear_record();
        return eOS_TRUE;
    }
    // Reached only when the delay is below 5, for example 3; otherwise the block above has already
    // cleared a refused card.
    if (r.authSt == eAUTH_STATUS_FAILED) {
        clear_record();
        cnt_mgmr().gICcardLeaveFlag = eOS_TRUE;
    }
    return eOS_FALSE;
}

void proc_ic_data_from_server(const uint8_t* payload, uint32_t len)
{
    if (payload == nullptr || len < 4) return;
    const uint32_t announced = static_cast<uint32_t>(payload[0]) << 24 | static_cast<uint32_t>(payload[1]) << 16 |
                               static_cast<uint32_t>(payload[2]) << 8 | payload[3];
    // len is at least 4 here, so the subtraction cannot wrap. A 16-byte payload that announces 100
    // numbers yields (16 - 4) / 4 = 3. A count of 0 still saves, as an empty list.
    const uint32_t count = std::min({announced, IC_LIST_MAX, (len - 4) / 4});
    std::vector<uint32_t> cards(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = payload + 4 + 4 * i;
        cards[i] = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                   static_cast<uint32_t>(p[2]) << 8 | p[3];
    }
    // Kept apart: the offline list and its sync value stay as they are.
    save_lan_ic_list(cards.data(), count);
}
