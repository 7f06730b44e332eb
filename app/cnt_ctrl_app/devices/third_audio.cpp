// The external audio equipment: its stored commands on serial, and the task
// that sends them with their gaps.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/devices/third_dev_com.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr uint32_t kCmdGapMs = 200;
constexpr int kSystemTries = 3;

// Invalid until the task has made its queue. Senders read it from their own tasks, hence the
// atomic.
std::atomic<tVosQid> ThirdAudCtrlCommandQid{VOS_INVALID_QID};

// The 32-byte slot of cmd for channel audType.
void pick_slot(const third_aud_dev_cfg& c, uint8_t audType, uint8_t cmd, uint8_t out[REC_CMD_SLOT_32])
{
    const third_aud_cmd& ch = audType == eTHIRD_AUD_DEV_MIC ? c.mic : c.main;
    // The order must follow eTHIRD_AUD_CMD, since cmd is the index: 3 picks cmd_vol_up, 6 picks
    // system_cmd_pwroff. There is no range check here; CntCtrlSendAudCmdByCom makes it first. For
    // eTHIRD_AUD_DEV_ALL ch is the main channel, which makes no difference because the two system
    // commands come from c itself.
    const uint8_t* const slots[eTHIRD_AUD_CMD_MAX] = {ch.cmd_pwron,       ch.cmd_mute,     ch.cmd_unmute,
                                                      ch.cmd_vol_up,      ch.cmd_vol_down, c.system_cmd_pwron,
                                                      c.system_cmd_pwroff};
    memcpy(out, slots[cmd], REC_CMD_SLOT_32);
}

// The system command three times; true when every try was sent.
bool send_system_cmd(uint8_t cmd, void (*sleepMs)(uint32_t))
{
    bool allSent = true;
    for (int i = 0; i < kSystemTries; ++i) {
        // The gap follows only an accepted command, so three accepted tries take at least 600 ms.
        // A refused try moves on at once, and a single one makes the result false even if the
        // others went out.
        if (CntCtrlSendAudCmdByCom(eTHIRD_AUD_DEV_ALL, cmd) == 0) {
            sleepMs(kCmdGapMs);
        } else {
            allSent = false;
        }
    }
    return allSent;
}

void real_sleep(uint32_t ms)
{
    VosSleep(ms);
}

void* ProcThirdAudCtrlTask(void*)
{
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(400, 0, &qid) != eOD_RET_SUCCESS || qid == VOS_INVALID_QID) {
        PrintErrorLine("Start ProcThirdAudCtrlTask fail! \r");
        return nullptr;
    }
    // Published only once the queue exists; until then SendMsgToThirdAud refuses messages with -1.
    ThirdAudCtrlCommandQid.store(qid);
    for (;;) {
        tOdMsg m = nullptr;
        if (VosRxQueue(qid, 0, 0, &m) != eOD_RET_SUCCESS || m == nullptr) continue;
        tSvcMsg* msg = static_cast<tSvcMsg*>(m);
        ProcThirdAudCtrlMsg(msg, real_sleep);
        // The task owns a received message and frees it here, after the handler is done with its
        // data.
        FreeSvcMsg(msg);
    }
    return nullptr;
}

}  // namespace

int CntCtrlSendAudCmdByCom(uint8_t audType, uint8_t cmd)
{
    if (audType > eTHIRD_AUD_DEV_ALL || cmd >= eTHIRD_AUD_CMD_MAX) return -1;
    if (audType == eTHIRD_AUD_DEV_ALL) {
        // The whole-system address takes only the two system commands, and one enabled channel is
        // enough to let them through. The reverse is not checked: a single channel passes any cmd
        // below eTHIRD_AUD_CMD_MAX.
        if (cmd != eTHIRD_AUD_CMD_SYSTEM_PWRON && cmd != eTHIRD_AUD_CMD_SYSTEM_PWROFF) return -1;
        if (sys_get_third_aud_ctrl_enable(eTHIRD_AUD_DEV_MAIN) == 0 &&
            sys_get_third_aud_ctrl_enable(eTHIRD_AUD_DEV_MIC) == 0)
            return -1;
    } else if (sys_get_third_aud_ctrl_enable(audType) == 0) {
        return -1;
    }
    third_aud_dev_cfg c;
    {
        // The configuration is copied so that the accessor object g is gone before the serial
        // write, which can take a while.
        auto g = sys_get_third_aud_dev_cfg();
        c = *g;
    }
    uint8_t slot[REC_CMD_SLOT_32];
    pick_slot(c, audType, cmd, slot);
    return third_dev_send_slot(eEXT_COM_CTRL_TYPE_THIRD_AUD, eUSB_SERIAL_CTRL_TYPE_THIRD_AUD, c.baud_rate, c.check_bit,
                               slot);
}

int SendMsgToThirdAud(uint16_t type, const void* p_data, uint32_t length)
{
    // Without data the message has length 0, which the handler reads as the main channel.
    if (p_data == nullptr) length = 0;
    tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_MGMT, type, length);
    if (msg == nullptr) {
        PrintErrorLine("alloc memory fail!\r");
        return -1;
    }
    if (length != 0) memcpy(msg->data, p_data, length);
    const tVosQid qid = ThirdAudCtrlCommandQid.load();
    // A successful VosTxQueue hands the message to the audio task, so it must not be touched
    // afterwards; on failure it is still ours and is freed here.
    if (qid == VOS_INVALID_QID || VosTxQueue(qid, msg) != eOD_RET_SUCCESS) {
        PrintErrorLine("Send msg fail!\r");
        FreeSvcMsg(msg);
        return -1;
    }
    return 0;
}

void ProcThirdAudCtrlMsg(const tSvcMsg* msg, void (*sleepMs)(uint32_t ms))
{
    if (msg == nullptr) return;
    const uint8_t chn = msg->length > 0 ? msg->data[0] : static_cast<uint8_t>(eTHIRD_AUD_DEV_MAIN);
    switch (msg->msgType) {
    case eTHIRD_AUD_MSG_TYPE_SYSTEM_PWRON: {
        // The transitional state is stored before sending, so readers of the store see OPENING
        // while the tries and their gaps run.
        sys_set_third_audio_state(eTHIRD_AUD_DEV_ALL, eTHIRD_AUD_STAT_OPENING);
        const bool sent = send_system_cmd(eTHIRD_AUD_CMD_SYSTEM_PWRON, sleepMs);
        // Anything short of three accepted tries goes back to OFF; power-off below mirrors this
        // and goes back to ON.
        sys_set_third_audio_state(eTHIRD_AUD_DEV_ALL, sent ? eTHIRD_AUD_STAT_ON : eTHIRD_AUD_STAT_OFF);
        break;
    }
    case eTHIRD_AUD_MSG_TYPE_SYSTEM_PWROFF: {
        sys_set_third_audio_state(eTHIRD_AUD_DEV_ALL, eTHIRD_AUD_STAT_CLOSING);
        const bool sent = send_system_cmd(eTHIRD_AUD_CMD_SYSTEM_PWROFF, sleepMs);
        sys_set_third_audio_state(eTHIRD_AUD_DEV_ALL, sent ? eTHIRD_AUD_STAT_OFF : eTHIRD_AUD_STAT_ON);
        break;
    }
    case eTHIRD_AUD_MSG_TYPE_PWRON_VOL:
    case eTHIRD_AUD_MSG_TYPE_MUTE:
    case eTHIRD_AUD_MSG_TYPE_UNMUTE:
    case eTHIRD_AUD_MSG_TYPE_VOL_UP:
    case eTHIRD_AUD_MSG_TYPE_VOL_DOWN: {
        // The range test comes first, so the state is looked up only for a single channel. Channel
        // commands are dropped without notice unless that channel is ON, which includes the time
        // it is opening or closing.
        if (chn > eTHIRD_AUD_DEV_MIC || sys_get_third_audio_state(chn) != eTHIRD_AUD_STAT_ON) break;
        // The five channel messages run in the same order as the commands: MUTE is 4 - 3 = 1,
        // VOL_DOWN is 7 - 3 = 4. A new value must keep both enums in step.
        const uint8_t cmd = static_cast<uint8_t>(msg->msgType - eTHIRD_AUD_MSG_TYPE_PWRON_VOL);
        if (CntCtrlSendAudCmdByCom(chn, cmd) == 0) sleepMs(kCmdGapMs);
        break;
    }
    default:
        break;
    }
}

int CtrlThirdAudioModuleInit()
{
    tVosTid tid = 0;
    // The task makes its queue itself, so a message sent right after this returns may still be
    // refused.
    if (VosNewTask(ProcThirdAudCtrlTask, nullptr, eOD_PRIO_MEDIUM, 4096, &tid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start ProcThirdAudCtrlTask fail! \r");
    }
    return 0;
}
