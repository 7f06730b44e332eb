// The runtime state record: single values and the broadcast session.
#include <atomic>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_types.h"
#include "platform/sys/sys.h"

namespace {

// Single values of the record; each is read and written whole.
struct tStateValues {
    // Enum and eOsBool values are held as plain integers; the accessors cast on the way in and
    // out.
    std::atomic<uint32_t> curPrjInputTpye{0};
    std::atomic<uint32_t> curMonInputTpye{0};
    std::atomic<uint32_t> dfltAvInputType{0};
    std::atomic<uint32_t> curOutAudioType{0};
    std::atomic<uint32_t> scrScrollStat{0};
    std::atomic<uint32_t> hdbtScrScrollStat{0};
    std::atomic<uint32_t> prjPowerStat{0};
    std::atomic<uint32_t> hdbtPrjPowerStat{0};
    std::atomic<uint8_t> curDftVolume{0};
    std::atomic<uint8_t> curMicVolume{0};
    std::atomic<uint32_t> isVolMute{0};
    std::atomic<uint32_t> isMicAudioInput{0};
    std::atomic<uint32_t> isCenterCtrlPowerOn{0};
    // Outlets 0 to 2; the accessors check the number before indexing.
    std::atomic<uint32_t> isExtPwrOn[3]{};
    std::atomic<uint32_t> isBrdcstSignalExist{0};
    std::atomic<uint32_t> isLampSignalExist{0};
    std::atomic<uint32_t> isHdbtLampSignalExist{0};
    std::atomic<uint32_t> prjLampTime{0};
    std::atomic<uint32_t> SystemTime{0};
    std::atomic<uint32_t> prjTime{0};
    // Bit set made of the TROUBLE_BIT_ masks; sys_state_set_trouble_flags replaces the whole byte.
    std::atomic<uint8_t> TroubleFlag{0};
    // Signed, unlike the other byte values, so it is cleared by a statement of its own.
    std::atomic<int8_t> brd_gain{0};
    std::atomic<uint8_t> brd_cur_vol{0};
    std::atomic<uint32_t> ElectronicLock{0};
    std::atomic<uint32_t> sysReadyB{0};
    std::atomic<uint32_t> extAudioExistB{0};
    std::atomic<uint32_t> angPcAudioExistB{0};
    std::atomic<uint32_t> curAllInOnePcMonInputTpye{0};
    std::atomic<uint8_t> curDispResolution{0};
    std::atomic<uint32_t> monLcdOnB{0};
    std::atomic<uint32_t> doorLockB{0};
    std::atomic<uint32_t> hdmiAudio{0};
    std::atomic<uint32_t> localIp{0};
    std::atomic<uint32_t> serverIp{0};
    std::atomic<uint32_t> magicId{0};
    std::atomic<uint32_t> localPcSt{0};
    std::atomic<uint8_t> sys_ele_lock{0};
    std::atomic<uint32_t> cntTrbSt{0};
    std::atomic<uint32_t> embEdid{0};
    std::atomic<uint32_t> sameDispFlag{0};
    std::atomic<uint32_t> oldInputTpye{0};
    std::atomic<uint32_t> cntAllPwrOnFlag{0};
    std::atomic<uint32_t> cntOnlyAudAmpOnFlag{0};
    std::atomic<uint32_t> isVx63PwrKeyFlag{0};
    std::atomic<uint32_t> recordStat{0};
    std::atomic<uint32_t> cntTelnetEnableFlag{0};
    // Decides which address sys_state_get_server_ip returns: snifferIp or serverIp.
    std::atomic<uint32_t> connectForSnifferFlag{0};
    std::atomic<uint32_t> snifferIp{0};
};

tStateValues CtrlPanelInfo;

// The broadcast session, filled in place by the broadcast procedures.
std::mutex g_brdSesMutex;
// A plain struct without atomics, so every access goes through g_brdSesMutex.
brd_ses_desc g_brdSes;

// Separate store variables.
std::atomic<uint32_t> gLastPrjInputTpye{0};
// This value and those down to the class-over data lie outside CtrlPanelInfo, and
// state_record_clear leaves them as they are.
std::atomic<uint32_t> gWirelessMicState{0};
std::atomic<uint32_t> gReqlogoSyncFlag{0};
std::atomic<uint8_t> PcLinkTryOpenPwrFlag{0};
std::atomic<uint8_t> EleClockState{0};
std::mutex g_eleClockModeMutex;
tEleClockMode gEleClockMode;

// alarm, alarmAct and mqttExtendAlarmTimeValueSecond have setters. The other four are written by
// their getters, which fetch the clock or the setting anew on each call.
struct tClassOverAlarmValues {
    std::atomic<uint8_t> alarm{0};
    std::atomic<uint8_t> alarmAct{0};
    std::atomic<uint32_t> curActualTimeSec{0};
    std::atomic<uint8_t> alarmTimeValueMinu{0};
    std::atomic<uint8_t> isVoiceDisable{0};
    std::atomic<uint8_t> extendAlarmTimeValueMinu{0};
    std::atomic<uint32_t> mqttExtendAlarmTimeValueSecond{0};
};
tClassOverAlarmValues gClassOverAlarmInfo;

// Separate bits, so troubles can be present together: manual plus HDBT projector is 0x05.
constexpr uint8_t TROUBLE_BIT_MANUAL = 0x01;
constexpr uint8_t TROUBLE_BIT_PRJ = 0x02;
constexpr uint8_t TROUBLE_BIT_HDBT_PRJ = 0x04;

// Changes one trouble and keeps the others. The atomic read-modify-write matters: with a separate
// load and store, two tasks reporting different troubles could lose one of them.
void set_trouble_bit(uint8_t bit, eOsBool ts)
{
    if (ts == eOS_TRUE) {
        CtrlPanelInfo.TroubleFlag.fetch_or(bit);
    } else {
        // Reached for every value but eOS_TRUE. ~bit is computed as int, so the cast brings it
        // back to a byte: 0x02 gives 0xFD, and flags of 0x07 become 0x05.
        CtrlPanelInfo.TroubleFlag.fetch_and(static_cast<uint8_t>(~bit));
    }
}

}  // namespace

// Zeroes the record field by field, then the intercom call and the broadcast session. The whole is
// not atomic, so a task reading meanwhile can see a mix of old and cleared values.
void state_record_clear()
{
    tStateValues& s = CtrlPanelInfo;
    // The atomics can't be cleared with one memset, so they are listed by hand; a field added to
    // tStateValues needs an entry here too. Pointers in one braced list must share a type, hence
    // the separate loop for the uint8_t fields.
    for (auto* a : {&s.curPrjInputTpye,
                    &s.curMonInputTpye,
                    &s.dfltAvInputType,
                    &s.curOutAudioType,
                    &s.scrScrollStat,
                    &s.hdbtScrScrollStat,
                    &s.prjPowerStat,
                    &s.hdbtPrjPowerStat,
                    &s.isVolMute,
                    &s.isMicAudioInput,
                    &s.isCenterCtrlPowerOn,
                    &s.isExtPwrOn[0],
                    &s.isExtPwrOn[1],
                    &s.isExtPwrOn[2],
                    &s.isBrdcstSignalExist,
                    &s.isLampSignalExist,
                    &s.isHdbtLampSignalExist,
                    &s.prjLampTime,
                    &s.SystemTime,
                    &s.prjTime,
                    &s.ElectronicLock,
                    &s.sysReadyB,
                    &s.extAudioExistB,
                    &s.angPcAudioExistB,
                    &s.curAllInOnePcMonInputTpye,
                    &s.monLcdOnB,
                    &s.doorLockB,
                    &s.hdmiAudio,
                    &s.localIp,
                    &s.serverIp,
                    &s.magicId,
                    &s.localPcSt,
                    &s.cntTrbSt,
                    &s.embEdid,
                    &s.sameDispFlag,
                    &s.oldInputTpye,
                    &s.cntAllPwrOnFlag,
                    &s.cntOnlyAudAmpOnFlag,
                    &s.isVx63PwrKeyFlag,
                    &s.recordStat,
                    &s.cntTelnetEnableFlag,
                    &s.connectForSnifferFlag,
                    &s.snifferIp}) {
        a->store(0);
    }
    for (auto* a :
         {&s.curDftVolume, &s.curMicVolume, &s.TroubleFlag, &s.brd_cur_vol, &s.curDispResolution, &s.sys_ele_lock}) {
        a->store(0);
    }
    s.brd_gain.store(0);
    // Called before g_brdSesMutex is taken, so the intercom's own mutex is not nested inside it.
    // It also wakes tasks waiting for a change of the call state.
    state_ip_talk_clear();
    // std::mutex is not recursive: a task that already holds g_brdSesMutex must not call this
    // function.
    std::lock_guard<std::mutex> lock(g_brdSesMutex);
    // Works while brd_ses_desc holds plain data; a member with a constructor of its own, such as
    // std::string, would be corrupted.
    memset(&g_brdSes, 0, sizeof(g_brdSes));
}

// Generates a setter and a getter for one field. decltype of load() yields the stored integer
// type, so the same macro serves byte, signed and 32-bit fields. Neither cast checks the range or
// whether a number is a known enum value.
#define STATE_PAIR(setName, getName, Type, field)                                        \
    void setName(Type v)                                                                 \
    {                                                                                    \
        CtrlPanelInfo.field.store(static_cast<decltype(CtrlPanelInfo.field.load())>(v)); \
    }                                                                                    \
    Type getName()                                                                       \
    {                                                                                    \
        return static_cast<Type>(CtrlPanelInfo.field.load());                            \
    }

// For fields without a plain getter. serverIp and snifferIp, for example, are read through
// sys_state_get_server_ip, which chooses between them.
#define STATE_SET_ONLY(setName, Type, field)                                             \
    void setName(Type v)                                                                 \
    {                                                                                    \
        CtrlPanelInfo.field.store(static_cast<decltype(CtrlPanelInfo.field.load())>(v)); \
    }

// Each line defines ordinary functions with the names given, so a search for a definition ends
// here. The third argument is the type callers see, the last the field in tStateValues. A getter
// that needs a check or a choice is written out below instead.
STATE_PAIR(sys_state_set_cur_proj, sys_state_get_cur_proj, ePrjInputType, curPrjInputTpye)
STATE_PAIR(sys_state_set_cur_cnt_mon, sys_state_get_cur_cnt_mon, ePrjInputType, curMonInputTpye)
STATE_PAIR(sys_state_set_def_av, sys_state_get_def_av, eAvSrcType, dfltAvInputType)
STATE_PAIR(sys_state_set_cur_audio, sys_state_get_cur_audio, eAudiotType, curOutAudioType)
STATE_PAIR(sys_state_set_screen_state, sys_state_get_screen_state, eScrScrollStat, scrScrollStat)
STATE_SET_ONLY(sys_state_set_hdbt_screen_state, eScrScrollStat, hdbtScrScrollStat)
STATE_PAIR(sys_state_set_project_state, sys_state_get_project_state, eCntCtrlPrjPwrStat, prjPowerStat)
STATE_PAIR(sys_state_set_hdbt_project_state, sys_state_get_hdbt_project_state, eCntCtrlPrjPwrStat, hdbtPrjPowerStat)
STATE_PAIR(sys_state_set_audio_vol, sys_state_get_audio_vol, uint8_t, curDftVolume)
STATE_PAIR(sys_state_set_mic_vol, sys_state_get_mic_vol, uint8_t, curMicVolume)
STATE_PAIR(sys_state_set_mute, sys_state_get_mute, eOsBool, isVolMute)
STATE_PAIR(sys_state_set_mic_state, sys_state_get_mic_state, eOsBool, isMicAudioInput)
STATE_PAIR(sys_state_set_sys_power, sys_state_get_sys_power, eOsBool, isCenterCtrlPowerOn)
STATE_PAIR(sys_state_set_proj_lamp, sys_state_get_proj_lamp, eOsBool, isLampSignalExist)
STATE_PAIR(sys_state_set_hdbt_proj_lamp, sys_state_get_hdbt_proj_lamp, eOsBool, isHdbtLampSignalExist)
STATE_PAIR(sys_state_set_proj_lamp_time, sys_state_get_proj_lamp_time, uint32_t, prjLampTime)
STATE_PAIR(sys_state_set_sys_time, sys_state_get_sys_time, uint32_t, SystemTime)
STATE_PAIR(sys_state_set_proj_time, sys_state_get_proj_time, uint32_t, prjTime)
STATE_PAIR(sys_state_set_trouble_flags, sys_state_get_trouble_flags, uint8_t, TroubleFlag)
STATE_PAIR(sys_state_set_brd_gain, sys_state_get_brd_gain, int8_t, brd_gain)
STATE_PAIR(sys_state_set_cur_brd_vol, sys_state_get_cur_brd_vol, uint8_t, brd_cur_vol)
STATE_PAIR(sys_state_set_ext_lock_state, sys_state_get_ext_lock_state, eOsBool, ElectronicLock)
STATE_PAIR(sys_state_set_ext_audio_state, sys_state_get_ext_audio_state, eOsBool, extAudioExistB)
STATE_PAIR(sys_state_set_ang_pc_audio_state, sys_state_get_ang_pc_audio_state, eOsBool, angPcAudioExistB)
STATE_PAIR(sys_state_set_cur_all_in_one_pc_mon, sys_state_get_cur_all_in_one_pc_mon, eHdmiInputType,
           curAllInOnePcMonInputTpye)
STATE_PAIR(sys_state_set_cur_disp_resolution, sys_state_get_cur_disp_resolution, uint8_t, curDispResolution)
STATE_SET_ONLY(sys_state_set_mon_lcd_state, eOsBool, monLcdOnB)
STATE_PAIR(sys_state_set_cur_hdmi_audio_flag, sys_state_get_cur_hdmi_audio_flag, eOsBool, hdmiAudio)
STATE_PAIR(sys_state_set_cur_embeded_edid_flag, sys_state_get_cur_embeded_edid_flag, eOsBool, embEdid)
STATE_PAIR(sys_state_set_local_ip, sys_state_get_local_ip, uint32_t, localIp)
STATE_SET_ONLY(sys_state_set_server_ip, uint32_t, serverIp)
STATE_SET_ONLY(sys_state_set_sniffer_ip, uint32_t, snifferIp)
STATE_PAIR(sys_state_set_connect_for_sniffer_flag, sys_state_get_connect_for_sniffer_flag, eOsBool,
           connectForSnifferFlag)
STATE_PAIR(sys_state_set_magic_id, sys_state_get_magic_id, uint32_t, magicId)
STATE_PAIR(sys_state_set_cnt_trb_st, sys_state_get_cnt_trb_st, uint32_t, cntTrbSt)
STATE_PAIR(sys_state_set_multi_sceen_class_same_disp_flag, sys_state_get_multi_sceen_class_same_disp_flag, eOsBool,
           sameDispFlag)
STATE_PAIR(sys_state_set_bak_mon_input_type, sys_state_get_bak_mon_input_type, ePrjInputType, oldInputTpye)
STATE_PAIR(sys_state_set_cnt_all_pwr_on_flag, sys_state_get_cnt_all_pwr_on_flag, eOsBool, cntAllPwrOnFlag)
STATE_PAIR(sys_state_set_only_aud_amp_on_flag, sys_state_get_only_aud_amp_on_flag, eOsBool, cntOnlyAudAmpOnFlag)
STATE_PAIR(sys_state_set_vx63_pwr_key_flag, sys_state_get_vx63_pwr_key_flag, eOsBool, isVx63PwrKeyFlag)
STATE_PAIR(sys_state_set_record_state, sys_state_get_record_state, eCntCtrlRecordStat, recordStat)
STATE_PAIR(sys_state_set_sys_telnet_ctrl, sys_state_get_sys_telnet_ctrl, eOsBool, cntTelnetEnableFlag)

#undef STATE_PAIR
#undef STATE_SET_ONLY

// Stored as one byte.
void sys_state_set_lock_state(eOsBool v)
{
    CtrlPanelInfo.sys_ele_lock.store(static_cast<uint8_t>(v));
}

uint8_t sys_state_get_lock_state()
{
    return CtrlPanelInfo.sys_ele_lock.load();
}

void sys_state_set_sys_ready_state(eOsBool v)
{
    CtrlPanelInfo.sysReadyB.store(v);
}

uint8_t sys_state_get_sys_ready_state()
{
    // Stored in 32 bits but returned as one byte, so just the low eight bits reach the caller.
    return static_cast<uint8_t>(CtrlPanelInfo.sysReadyB.load());
}

void sys_state_set_pc_door_lock_state(eOsBool v)
{
    CtrlPanelInfo.doorLockB.store(v);
}

uint8_t sys_state_get_pc_door_lock_state()
{
    return static_cast<uint8_t>(CtrlPanelInfo.doorLockB.load());
}

// The PC state lives in the low byte.
void sys_state_set_cnt_local_pc_state(uint8_t v)
{
    CtrlPanelInfo.localPcSt.store(v);
}

uint8_t sys_state_get_cnt_local_pc_state()
{
    // The cast loses nothing: the setter takes a uint8_t and the clear writes 0, so the upper bits
    // stay zero.
    return static_cast<uint8_t>(CtrlPanelInfo.localPcSt.load());
}

// Returns the sniffer's address in place of the server's while the sniffer flag is eOS_TRUE, so
// callers needn't know about the redirection. serverIp is kept and applies again once the flag is
// dropped.
uint32_t sys_state_get_server_ip()
{
    // Flag and address are two separate loads. Store the sniffer address before raising the flag,
    // or a reader can pick up the previous address.
    if (CtrlPanelInfo.connectForSnifferFlag.load() == eOS_TRUE) return CtrlPanelInfo.snifferIp.load();
    return CtrlPanelInfo.serverIp.load();
}

void sys_state_set_extend_dev_power(uint8_t ExtNum, eOsBool power)
{
    // Numbers from 3 up are ignored.
    if (ExtNum < 3) CtrlPanelInfo.isExtPwrOn[ExtNum].store(power);
}

eOsBool sys_state_get_extend_dev_power(uint8_t ExtNum)
{
    // An outlet that doesn't exist reads as off.
    if (ExtNum >= 3) return eOS_FALSE;
    return static_cast<eOsBool>(CtrlPanelInfo.isExtPwrOn[ExtNum].load());
}

void sys_state_set_broadcast(eOsBool v)
{
    // Stored whether or not analog broadcast is enabled; the getter applies the setting.
    CtrlPanelInfo.isBrdcstSignalExist.store(v);
}

eOsBool sys_state_get_broadcast()
{
    // The setting overrides the stored signal without erasing it, so enabling it again brings the
    // last stored value back.
    if (!sys_cfg_ana_brd_enable()) return eOS_FALSE;
    return static_cast<eOsBool>(CtrlPanelInfo.isBrdcstSignalExist.load());
}

void sys_state_set_manual_trouble(eOsBool ts)
{
    // eOS_TRUE raises the bit, any other value clears it; the two projector bits are untouched.
    set_trouble_bit(TROUBLE_BIT_MANUAL, ts);
}

void sys_state_set_proj_trouble(eOsBool ts)
{
    set_trouble_bit(TROUBLE_BIT_PRJ, ts);
}

void sys_state_set_hdbt_prj_trouble(eOsBool ts)
{
    set_trouble_bit(TROUBLE_BIT_HDBT_PRJ, ts);
}

uint8_t sys_state_get_manual_trouble()
{
    // Returns 1 or 0: flags of 0x06 give 0 here, while both projector getters return 1.
    return (CtrlPanelInfo.TroubleFlag.load() & TROUBLE_BIT_MANUAL) ? 1 : 0;
}

uint8_t sys_state_get_proj_trouble()
{
    return (CtrlPanelInfo.TroubleFlag.load() & TROUBLE_BIT_PRJ) ? 1 : 0;
}

uint8_t sys_state_get_hdbt_prj_trouble()
{
    // The masked value would be 0x04, so it is turned into 1 for callers that compare with 1.
    return (CtrlPanelInfo.TroubleFlag.load() & TROUBLE_BIT_HDBT_PRJ) ? 1 : 0;
}

// Remembers a projector source. ePRJ_INPUT_TYPE_VEDIO is replaced by the default AV source at the
// time of the call, so a later change of the default doesn't alter what was remembered.
void sys_state_set_last_proj(ePrjInputType src)
{
    if (src == ePRJ_INPUT_TYPE_VEDIO) {
        // The number is copied from an eAvSrcType field and later read as ePrjInputType without
        // any mapping, so the two enums have to agree on the values used here.
        gLastPrjInputTpye.store(CtrlPanelInfo.dfltAvInputType.load());
    } else {
        gLastPrjInputTpye.store(src);
    }
}

ePrjInputType sys_state_get_last_proj()
{
    return static_cast<ePrjInputType>(gLastPrjInputTpye.load());
}

StoreGuard<brd_ses_desc> sys_state_get_dgt_brd()
{
    // Gives access to the session itself, not a copy. Use it when several fields must belong to
    // the same session.
    return StoreGuard<brd_ses_desc>(&g_brdSes, g_brdSesMutex);
}

uint16_t sys_state_get_brd_ses_id()
{
    // Copies one field under the lock. Calling this and the type getters in a row takes the lock
    // each time, and the session can change between the calls.
    std::lock_guard<std::mutex> lock(g_brdSesMutex);
    return g_brdSes.sessionId;
}

uint8_t sys_state_get_brd_ses_type()
{
    std::lock_guard<std::mutex> lock(g_brdSesMutex);
    return g_brdSes.SessionType;
}

uint8_t sys_state_get_brd_ses_stream_type()
{
    std::lock_guard<std::mutex> lock(g_brdSesMutex);
    return g_brdSes.StreamType;
}

eOsBool sys_state_is_brd_forced()
{
    std::lock_guard<std::mutex> lock(g_brdSesMutex);
    // The return value is copied before the lock is released, so the caller gets a snapshot that
    // may be outdated at once.
    return g_brdSes.isBrdForced;
}

eOsBool sys_get_video_brd_state()
{
    // Tests one bit, not equality: stream types 2 and 3 give eOS_TRUE, 1 and 4 give eOS_FALSE.
    return (sys_state_get_brd_ses_stream_type() & 0x02) ? eOS_TRUE : eOS_FALSE;
}

eOsBool sys_get_vlc_brd_state()
{
    // Session types 0 to 2 give eOS_FALSE, 3 and above eOS_TRUE. A cleared session has type 0 and
    // so counts as not VLC.
    return sys_state_get_brd_ses_type() > 2 ? eOS_TRUE : eOS_FALSE;
}

void sys_state_set_wireless_mic_online_st(eOsBool v)
{
    // Kept outside the record, so it survives state_record_clear.
    gWirelessMicState.store(v);
}

eOsBool sys_state_get_wireless_mic_online_st()
{
    return static_cast<eOsBool>(gWirelessMicState.load());
}

void sys_state_set_req_logo_sync_flag(eOsBool v)
{
    gReqlogoSyncFlag.store(v);
}

eOsBool sys_state_get_req_logo_sync_flag()
{
    return static_cast<eOsBool>(gReqlogoSyncFlag.load());
}

void sys_state_set_pc_link_try_open_pwr_flag(uint8_t v)
{
    PcLinkTryOpenPwrFlag.store(v);
}

uint8_t sys_state_get_pc_link_try_open_pwr_flag()
{
    return PcLinkTryOpenPwrFlag.load();
}

void sys_cfg_set_ele_clock_state(uint8_t v)
{
    EleClockState.store(v);
}

uint8_t sys_cfg_get_ele_clock_state()
{
    return EleClockState.load();
}

// Brings the clock state in line with the settings: a set disable flag forces the disabled state,
// otherwise a disabled clock is turned on and any other state is kept.
void sys_cfg_default_ele_clock_state_proc()
{
    if (sys_cfg_get_ele_clock_cfg_disable_flag()) {
        // Unconditional, so a state stored earlier is lost and a later enabling starts from
        // disabled.
        EleClockState.store(eELE_CLOCK_STATE_DISABLE);
        return;
    }
    uint8_t expected = eELE_CLOCK_STATE_DISABLE;
    // Swaps to ON in one step if the state is still DISABLE, so a state another task stores in
    // between is not overwritten. The strong form is needed because there is no retry loop, and
    // the weak one may fail without cause.
    EleClockState.compare_exchange_strong(expected, eELE_CLOCK_STATE_ON);
}

StoreGuard<tEleClockMode> sys_state_get_ele_clock_mode()
{
    // Direct access to the shared mode under its mutex; the reset below takes the same mutex, so
    // it can't run halfway through a guarded change.
    return StoreGuard<tEleClockMode>(&gEleClockMode, g_eleClockModeMutex);
}

void sys_state_reset_ele_clock_mode()
{
    std::lock_guard<std::mutex> lock(g_eleClockModeMutex);
    // Relies on tEleClockMode being plain data, like the session clear above.
    memset(&gEleClockMode, 0, sizeof(gEleClockMode));
}

void sys_state_set_class_over_alarm_flag(uint8_t v)
{
    gClassOverAlarmInfo.alarm.store(v);
}

uint8_t sys_state_get_class_over_alarm_flag()
{
    return gClassOverAlarmInfo.alarm.load();
}

void sys_state_set_class_over_alarm_act_flag(uint8_t v)
{
    gClassOverAlarmInfo.alarmAct.store(v);
}

uint8_t sys_state_get_class_over_alarm_act_flag()
{
    return gClassOverAlarmInfo.alarmAct.load();
}

void sys_state_set_server_alarm_extend_time_value_sec(uint32_t v)
{
    // Held in seconds, while the extension read from the settings further down is in minutes;
    // convert before comparing or adding them.
    gClassOverAlarmInfo.mqttExtendAlarmTimeValueSecond.store(v);
}

uint32_t sys_state_get_server_alarm_extend_time_value_sec()
{
    return gClassOverAlarmInfo.mqttExtendAlarmTimeValueSecond.load();
}

uint32_t sys_state_get_curent_actual_time_sec()
{
    uint32_t now = static_cast<uint32_t>(sys_clock().wall_s());
    gClassOverAlarmInfo.curActualTimeSec.store(now);
    // Returns the local reading rather than loading the field again, so a caller gets its own time
    // even if another task stores a newer one in between.
    return now;
}

uint8_t sys_state_get_alarm_time_value_minute()
{
    // Read from the settings on every call, so a changed setting takes effect at once. The cast
    // keeps the low byte, so the minutes have to stay within 255.
    uint8_t v = static_cast<uint8_t>(sys_cfg_get_class_over_alarm_time());
    gClassOverAlarmInfo.alarmTimeValueMinu.store(v);
    return v;
}

uint8_t sys_state_get_alarm_extend_time_value_minute()
{
    // Same byte range as the alarm time: 255 minutes is the largest value that passes unchanged.
    uint8_t v = static_cast<uint8_t>(sys_cfg_get_extend_class_over_delay_alarm_time());
    gClassOverAlarmInfo.extendAlarmTimeValueMinu.store(v);
    return v;
}

uint8_t sys_state_get_class_over_alarm_voice_disable_flag()
{
    // The flag comes from the settings each time; the stored copy is refreshed but not used for
    // the result.
    uint8_t v = static_cast<uint8_t>(sys_cfg_get_class_over_delay_voice_reminder_dis_flag());
    gClassOverAlarmInfo.isVoiceDisable.store(v);
    return v;
}
