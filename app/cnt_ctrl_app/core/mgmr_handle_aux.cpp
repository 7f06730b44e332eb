// Dispatch of microphone, charging-stand, intercom, recorder and external-device messages.
#include <cstdio>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/ip_call_ctrl.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/core/telnet_ctrl.h"
#include "app/cnt_ctrl_app/core/third_aud_ctrl.h"
#include "app/cnt_ctrl_app/core/tick_steps.h"
#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/devices/transparent_trans.h"
#include "app/cnt_ctrl_app/lan/json_side_files.h"
#include "app/cnt_ctrl_app/lan/srv_reports.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/charge_stub_slot.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/report_types.h"
#include "app/cnt_ctrl_app/store/state_aux_dev.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/records/records.h"
#include "lib/sys_services/sys_services.h"

// Routes each message by type to a small procedure that updates the shared device state and then
// informs the panel, the server or the serial line. Wireless reports, wired stands and 5G stands
// all write the same microphone table, and a shake filter beside it decides when a change may be
// published. Those paths publish their own state parts and return false, whereas intercom,
// recorder and telnet requests can return true to have the whole state published. Payload lengths
// must be checked before dispatch, because the single-byte requests are read here without a
// further check.
static_assert(sizeof(aux_dev_info_Typedef) == 128, "the auxiliary-device report (134) is four 32-byte texts");

namespace {

// Bounds the search of micSt for a reported microphone, both for its own entry and for a free one.
constexpr unsigned kMicEntries = 4;
// Seconds a microphone going from in use to charging is held back.
constexpr uint32_t kMicFilterSec = 10;

// The server's bytes for the RS485 line, while transparent transmission is on.
void procTransparentTransmission(const tTransparentTransmissionCmd& cmd)
{
    // The feature switch and the port type must both allow it; otherwise the command is dropped
    // without a log line.
    if (get_transparent_transmission_enable() == 0 ||
        sys_cfg_get_usb_com_ctrl_intf_type() != eUSB_SERIAL_CTRL_TYPE_RS485_ENV_PARA)
        return;
    // The length comes from the message itself, so it is checked before the command is stored or
    // written to the line. A length equal to TRANSPARENT_CMD_MAX still passes.
    if (cmd.len > TRANSPARENT_CMD_MAX) {
        PrintErrorLine("transparent transmission command of %u bytes, at most %u\n", static_cast<unsigned>(cmd.len),
                       TRANSPARENT_CMD_MAX);
        return;
    }
    SetTransparentTransmissionCmd(&cmd);
    TransparentTransmissionCmdToSerial(&cmd);
}

// ---- Intercom -------------------------------------------------------------------

bool proc_server_ip_talk_cmd(const tSvcMsg* msg)
{
    const uint8_t result = SvcMsgRecord<tSvcByteMsg>(msg).value;
    // Only these two results carry a peer address and port. The others may be a single byte, so
    // the larger record must not be read for them.
    const bool withPeer = result == eCNT_IP_TALK_ST_WORKING || result == eCNT_IP_TALK_ST_LISTENER;
    // A result that lacks its peer is refused before any state changes, and nothing is published.
    if (withPeer && msg->length < sizeof(tSvcIpTalkReqMsg)) {
        PrintErrorLine("intercom result %u of %u bytes, needs %u\n", static_cast<unsigned>(result),
                       static_cast<unsigned>(msg->length), static_cast<unsigned>(sizeof(tSvcIpTalkReqMsg)));
        return false;
    }
    // The peer is stored before the action runs and, for an idle result, cleared only after it, so
    // the state holds the call's address and port while the action runs.
    if (withPeer) {
        const tSvcIpTalkReqMsg rec = SvcMsgRecord<tSvcIpTalkReqMsg>(msg);
        sys_state_set_cnt_ip_talk_ip(rec.peer.get());
        sys_state_set_cnt_ip_talk_port(rec.port.get());
    }
    // Values above the listener state trigger no action, yet the function still returns true and
    // the whole state is published.
    if (result <= eCNT_IP_TALK_ST_LISTENER) proc_ip_call_action(eMSG_SRC_TYPE_NET, result);
    if (result == eCNT_IP_TALK_ST_IDLE) {
        sys_state_set_cnt_ip_talk_ip(0);
        sys_state_set_cnt_ip_talk_port(0);
    }
    return true;
}

// ---- Wireless microphones ----------------------------------------------------------

// Publishes the microphone part unless the entry's filter holds it back.
bool mic_entry_changed(uint8_t k, const MicStInfo& entry)
{
    auto filter = sys_state_get_mic_shake_filter_info();
    // micCurSt takes every update passed in, while micOldSt moves on only when the caller may
    // publish. During a hold the two can differ, and micOldSt keeps the state from before it.
    filter->micCurSt[k] = entry;
    if (filter->micShakeFilterFlag[k] != 0) return false;
    filter->micOldSt[k] = entry;
    return true;
}

// Combines one online flag with up to two microphone records. A known id refreshes its entry; an
// unknown one takes the first offline entry, but only when the report says online.
void proc_wireless_mic_online_report(const tSvcMsg* msg)
{
    const tSvcWirelessMicMsg rep = SvcMsgRecordPrefix<tSvcWirelessMicMsg>(msg);
    const unsigned n = rep.count;
    // Only counts 1 and 2 promise records, so only they are measured: two microphones need the
    // head plus two records. With 0 or with 3 and more no record is read, but the online flag
    // still takes effect.
    if ((n == 1 || n == 2) && msg->length < SVC_WIRELESS_MIC_HEAD_LEN + n * sizeof(tSvcWirelessMicRecord)) {
        PrintErrorLine("wireless microphone report of %u bytes for %u microphones\n",
                       static_cast<unsigned>(msg->length), n);
        return;
    }
    const eOsBool online = rep.online != 0 ? eOS_TRUE : eOS_FALSE;
    // The panel is sent its configuration only when the flag flips, not on each repeated report.
    if (online != sys_state_get_wireless_mic_online_st()) {
        sys_state_set_wireless_mic_online_st(online);
        CntCtrlSendDspCfgToPanel();
    }
    if (n == 0 || n >= 3) return;

    for (unsigned r = 0; r < n; ++r) {
        const uint32_t id = rep.mic[r].micId.get();
        const uint8_t level = rep.mic[r].charge;
        // Id 0 marks an unused record; the next one is still looked at.
        if (id == 0) continue;
        int found = -1;
        int freeIdx = -1;
        MicStInfo entry = {};
        bool changed = false;
        {
            // The table is held only within this block. Copying the entry out lets the filter and
            // the publishing work after the table handle is gone.
            auto stub = sys_state_get_charge_stub_st();
            for (unsigned i = 0; i < kMicEntries; ++i) {
                if (found < 0 && stub->micSt[i].micId == id) found = static_cast<int>(i);
                if (freeIdx < 0 && stub->micSt[i].micOnlineSt == eMIC_CUR_STATE_OFFLINE) freeIdx = static_cast<int>(i);
            }
            if (found >= 0) {
                MicStInfo& e = stub->micSt[found];
                // Being reported at all restarts the entry's timeout, even if the level is the
                // same or the online flag is clear.
                e.timoutVal = 0;
                // An entry already online with level 3 is left alone when 3 is reported again, so
                // a charging one stays charging. A report of 4 stores the new level and marks it
                // in use.
                if (online == eOS_TRUE && (e.micOnlineSt == eMIC_CUR_STATE_OFFLINE || e.micChargeval != level)) {
                    e.micOnlineSt = eMIC_CUR_STATE_USING;
                    e.micChargeval = level;
                    changed = true;
                }
                entry = e;
            } else if (online == eOS_TRUE && freeIdx >= 0) {
                MicStInfo& e = stub->micSt[freeIdx];
                e.micOnlineSt = eMIC_CUR_STATE_USING;
                e.micChargeval = level;
                // Set only when a microphone enters the table here, not when a known one is
                // refreshed.
                e.forceRep = 1;
                e.timoutVal = 0;
                e.micId = id;
                entry = e;
            }
        }
        // A known microphone lets the loop go on to the second record, whether or not it was
        // published.
        if (found >= 0) {
            if (changed && mic_entry_changed(static_cast<uint8_t>(found), entry)) {
                tick_pub_state(eDEV_ST_REP_TYPE_MICPHONE_ST);
            }
            continue;
        }
        // A new microphone ends the report.
        if (online != eOS_TRUE || freeIdx < 0) return;
        if (mic_entry_changed(static_cast<uint8_t>(freeIdx), entry)) tick_pub_state(eDEV_ST_REP_TYPE_MICPHONE_ST);
        return;
    }
}

// ---- Charging stands -------------------------------------------------------------

struct StandSlot {
    bool present;  // a microphone entry is built for this slot
    uint32_t micId;
    uint8_t charge;
    uint32_t count;
    eMicCurSate online;
    eMicType type;
};

// Stores one slot's microphone; true when the microphone part is to be
// published. A microphone going from in use to charging is held back.
bool stand_slot_update(const StandSlot& s)
{
    // Skips an absent microphone or id 0 before an index is asked for, so such a slot does not
    // touch the table.
    if (!s.present || s.micId == 0) return false;
    uint8_t k = 0;
    if (GetMicStateIdx(s.micId, &k) != 0) return false;
    // The entry is replaced as a whole, so a field not set below, such as forceRep, goes back to
    // zero.
    MicStInfo nw = {};
    nw.micOnlineSt = s.online;
    nw.micChargeval = s.charge;
    nw.micChargeCnt = s.count;
    nw.micId = s.micId;
    nw.micType = s.type;
    nw.timoutVal = 0;
    MicStInfo old;
    {
        auto stub = sys_state_get_charge_stub_st();
        // The old entry is copied before it is overwritten, because both the filter and the
        // comparison below need it.
        old = stub->micSt[k];
        stub->micSt[k] = nw;
    }
    auto filter = sys_state_get_mic_shake_filter_info();
    // Starts the hold. Testing the flag keeps a later report from restarting the ten seconds while
    // a hold is running.
    if (old.micOnlineSt == eMIC_CUR_STATE_USING && nw.micOnlineSt == eMIC_CUR_STATE_CHARGING &&
        filter->micShakeFilterFlag[k] == 0) {
        filter->micShakeFilterFlag[k] = 1;
        filter->micShakeFilterTimer[k] = kMicFilterSec;
    }
    const bool differs = old.micId != nw.micId || old.micType != nw.micType || old.micOnlineSt != nw.micOnlineSt ||
                         old.micChargeval != nw.micChargeval || old.micChargeCnt != nw.micChargeCnt;
    bool publish = false;
    // Going from in use to charging makes differs true, but the flag was just set, so nothing is
    // published: micOldSt stays at in use while micCurSt below becomes charging. A change of level
    // alone with no hold running is published at once.
    if (differs && filter->micShakeFilterFlag[k] == 0) {
        filter->micOldSt[k] = nw;
        publish = true;
    }
    filter->micCurSt[k] = nw;
    return publish;
}

// Stores the stand's own fields; publishes them when they changed.
void stand_update(uint8_t stubSt, uint32_t stubId, eMicChargeStubType type, uint8_t slotA, uint8_t slotB)
{
    bool changed;
    {
        auto stub = sys_state_get_charge_stub_st();
        // The comparison has to come before the writes, or a change could not be seen.
        changed = stub->micStubSt != stubSt || stub->micStubId != stubId || stub->micStubType != type ||
                  stub->micSlotSt[0] != slotA || stub->micSlotSt[1] != slotB;
        stub->micStubSt = stubSt;
        stub->micStubId = stubId;
        stub->micStubType = type;
        stub->micSlotSt[0] = slotA;
        stub->micSlotSt[1] = slotB;
        // Restarted by each report, changed or not, as a sign that the stand is alive.
        stub->stubTimeoutVal = 0;
    }
    if (changed) tick_pub_state(eDEV_ST_REP_TYPE_CHARGE_STUB_ST);
}

// Returns 0 for an empty slot, 1 for a slot with a microphone and 2 for an occupied one without.
// For slot A, flags 0x05 give 1, 0x04 gives 2, and 0x01 alone gives 0 because the occupied bit is
// tested first.
uint8_t wired_slot_state(uint8_t flags, uint8_t occupiedBit, uint8_t micBit)
{
    if ((flags & occupiedBit) == 0) return 0;
    return (flags & micBit) != 0 ? 1 : 2;
}

// Bits 0x01 and 0x02 of the flags say that a microphone is in slot A or B; 0x04 and 0x08 say that
// the slot is occupied. Microphones are stored first, then the stand, and the microphone part is
// published once for both slots.
void proc_charge_stub_st_rep(const tSvcMsg* msg)
{
    reset_mic_stub_timeout_val();
    const tSvcChargeStubMsg rep = SvcMsgRecordPrefix<tSvcChargeStubMsg>(msg);
    uint8_t stubSt = 0;
    uint32_t stubId = 0;
    uint8_t slotA = 0;
    uint8_t slotB = 0;
    // Without a full stand id, the stand and both slots are stored as 0, the same as for no stand.
    if (msg->length >= 4) {
        stubId = rep.ids.stubId.get();
        stubSt = stubId != 0 ? 1 : 0;
        slotA = wired_slot_state(rep.flags, 0x04, 0x01);
        slotB = wired_slot_state(rep.flags, 0x08, 0x02);
    }
    bool mics = false;
    // The |= operator does not short-circuit, so slot B is stored even when slot A already asked
    // for publishing.
    mics |= stand_slot_update({(rep.flags & 0x01) != 0, rep.ids.micAId.get(), rep.chargeA, rep.ids.micACount.get(),
                               eMIC_CUR_STATE_CHARGING, eMIC_TYPE_RW317});
    mics |= stand_slot_update({(rep.flags & 0x02) != 0, rep.ids.micBId.get(), rep.chargeB, rep.ids.micBCount.get(),
                               eMIC_CUR_STATE_CHARGING, eMIC_TYPE_RW317});
    stand_update(stubSt, stubId, eMIC_CHARGE_STUB_TYPE_RW318, slotA, slotB);
    if (mics) tick_pub_state(eDEV_ST_REP_TYPE_MICPHONE_ST);
}

// The microphones' feedback-suppression switch reported by the 5G stand.
void stand_5g_ffp(uint8_t ffp)
{
    // Values other than 0 and 1 are ignored, and an unchanged switch is not saved again, since the
    // stand repeats it in its reports.
    if (ffp > 1 || ffp == sys_get_5g_mic_ffp_enable()) return;
    // Works on a copy so that the other settings survive the save and the configuration handle is
    // released before it.
    cnt_5g_mic_cfg cfg;
    {
        auto g = sys_get_5g_mic_cfg();
        cfg = *g;
    }
    cfg.ffpEnable = ffp;
    save_sys_5g_mic_cfg(&cfg);
    ParseSrv5gMicCfgToJson(&cfg);
    Pub5gMicEqCfgToServer();
}

void proc_5g_charge_stub_st_rep(const tSvcMsg* msg)
{
    // A short report is dropped before the timeout is reset, so it does not count as a sign of
    // life.
    if (msg->length < SVC_5G_CHARGE_STUB_MIN_LEN) {
        PrintErrorLine("Incorrect 5g mic stub state data.\n");
        return;
    }
    reset_mic_stub_timeout_val();
    const tSvc5gChargeStubMsg rep = SvcMsgRecordPrefix<tSvc5gChargeStubMsg>(msg);
    const uint32_t stubId = rep.ids.stubId.get();
    uint8_t stubSt = 0;
    if (stubId != 0) {
        stubSt = 1;
        // The byte is present only if the length exceeds its offset. A stand with an id gets state
        // 1 when the byte is missing or has another value, 3 when it is 0 and 2 when it is 1.
        if (msg->length > offsetof(tSvc5gChargeStubMsg, stubSt)) {
            if (rep.stubSt == 0) stubSt = 3;
            if (rep.stubSt == 1) stubSt = 2;
        }
    }
    // Slot bytes 1 and 2 both count as occupied for the stand; other values count as empty.
    const auto slot_state = [](uint8_t b) -> uint8_t { return (b == 1 || b == 2) ? 1 : 0; };
    bool mics = false;
    // Both slots are passed as present, so only id 0 leaves one out. The slot byte itself becomes
    // the microphone's state.
    mics |= stand_slot_update({true, rep.ids.micAId.get(), rep.chargeA, rep.ids.micACount.get(),
                               static_cast<eMicCurSate>(rep.slotA), eMIC_TYPE_LB27M});
    mics |= stand_slot_update({true, rep.ids.micBId.get(), rep.chargeB, rep.ids.micBCount.get(),
                               static_cast<eMicCurSate>(rep.slotB), eMIC_TYPE_LB27M});
    stand_update(stubSt, stubId, eMIC_CHARGE_STUB_TYPE_LB27C, slot_state(rep.slotA), slot_state(rep.slotB));
    if (mics) tick_pub_state(eDEV_ST_REP_TYPE_MICPHONE_ST);
    // Older, shorter layouts are told apart by length here too; without this byte the stored
    // switch stays as it is.
    if (msg->length > offsetof(tSvc5gChargeStubMsg, ffpEnable)) stand_5g_ffp(rep.ffpEnable);
}

// ---- External audio volume keys ----------------------------------------------------

void proc_third_audio_vol(const tSvcMsg* msg, uint8_t act)
{
    // With audio off or a broadcast running, the external device's volume keys have no effect.
    const eAudiotType src = sys_state_get_cur_audio();
    if (src == eAUDIO_TYPE_AUDIO_NONE || src == eAUDIO_TYPE_AUDIO_BRDCST) return;
    ProcCntThirdAudioAction(SvcMsgRecord<tSvcByteMsg>(msg).value, act);
}

}  // namespace

// True asks the dispatcher to publish the whole state. Cases that publish their own part, or only
// pass data on, return false; unknown types do too.
bool mgmr_on_aux_msg(const tSvcMsg* msg)
{
    switch (msg->msgType) {
    case eSVC_MSG_TYPE_IP_TALK_REQ_RESULT:
        return proc_server_ip_talk_cmd(msg);
    case eSVC_MSG_TYPE_IP_TALK_CALL_ON_REQ:
        // A call is requested only while the device is online, but ending one is reported
        // regardless.
        if (IsDevOnLine() == eOS_TRUE) CntReportIpTalkReq(1);
        return false;
    case eSVC_MSG_TYPE_IP_TALK_CALL_OFF_REQ:
        CntReportIpTalkReq(0);
        return false;
    case eSVC_MSG_TYPE_WIRELESS_MIC_ONLINE_ST:
        proc_wireless_mic_online_report(msg);
        return false;
    case eSVC_MSG_TYPE_CHARGE_STUB_ST_REPORT:
        proc_charge_stub_st_rep(msg);
        return false;
    case eSVC_MSG_TYPE_5G_CHARGE_STUB_ST_REPORT:
        proc_5g_charge_stub_st_rep(msg);
        return false;
    case eSVC_MSG_TYPE_RECORD_CTRL:
        // Without a built-in recorder the request is skipped, though the state is still published.
        if (sys_cfg_get_embeded_rec_dev_flag() != 0) {
            cnt_mgmr().procs.ProcCntRecActReq(SvcMsgRecord<tSvcByteMsg>(msg).value);
        }
        return true;
    case eSVC_MSG_TYPE_TELNET_CTRL:
        ProcCntTelnetReq(SvcMsgRecord<tSvcByteMsg>(msg).value);
        return true;
    case eSVC_MSG_TYPE_SET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_CMD:
        procTransparentTransmission(SvcMsgRecord<tTransparentTransmissionCmd>(msg));
        return false;
    case eSVC_MSG_TYPE_GET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_RESPONSE: {
        const tTransparentTransmissionCmd rsp = SvcMsgRecord<tTransparentTransmissionCmd>(msg);
        PubTransparentTransmissionResponseToServer(&rsp);
        return false;
    }
    case eSVC_MSG_TYPE_REPORT_AUX_DEV_CFG: {
        const aux_dev_info_Typedef info = SvcMsgRecord<aux_dev_info_Typedef>(msg);
        // The new texts are stored before the two publications that follow.
        set_aux_dev_info(&info);
        PubDeviceBaseInfoToServer();
        PubDeviceAuxDevsToServer();
        return false;
    }
    case eSVC_MSG_TYPE_THIRD_AUDIO_VOL_UP:
        proc_third_audio_vol(msg, eTHIRD_AUD_CTRL_VOL_UP);
        return false;
    case eSVC_MSG_TYPE_THIRD_AUDIO_VOL_DOWN:
        proc_third_audio_vol(msg, eTHIRD_AUD_CTRL_VOL_DOWN);
        return false;
    default:
        return false;
    }
}
