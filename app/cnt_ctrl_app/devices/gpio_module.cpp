// Board detection at start and the task that polls and debounces the inputs
// every 10 ms, posting manager messages.
#include <sys/select.h>
#include <cstdio>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"

namespace {

const int kLampOn = eSVC_MSG_TYPE_PRJ_LAMP_ON;
const int kLampOff = eSVC_MSG_TYPE_PRJ_LAMP_OFF;
const uint32_t kLampCountCap = 100000;
const uint32_t kPulsesPerReport = 50;

// Reads an input as 0/1; false when it cannot be read.
bool read_level(int input, int* level)
{
    int v = 0;
    if (GetCntCtrlGpioValue(input, &v) != 0) return false;
    *level = v != 0 ? 1 : 0;
    return true;
}

// True on a rising edge.
bool rising_edge(tGpioPulseCounter* c, int level)
{
    bool edge = level == 1 && c->level == 0;
    c->level = level;
    return edge;
}

void count_pulse(tGpioPulseCounter* c, uint16_t reportType)
{
    if (++c->edges % kPulsesPerReport == 0) SendPwrReportMsg(reportType, kPulsesPerReport);
}

void check_brdcst(tGpioPollState* st, const tGpioPollEnv* env)
{
    int level;
    if (!read_level(eGPIO_INOUT_TYPE_BRDCST, &level)) return;
    uint32_t t = level == 1 ? 50 : 100 * env->brdcstOffDelay;
    if (CntGpioDebounce(&st->brdcst, level, t)) {
        SendGpioMsg(level == 1 ? eSVC_MSG_TYPE_BRDCST_SIGNAL_DETCTED : eSVC_MSG_TYPE_BRDCST_SIGNAL_LOSS);
    }
}

void CntGpioProcTsInputCheck(tGpioPollState* st)
{
    int level;
    if (!read_level(eGPIO_INOUT_TYPE_LOCK, &level)) return;
    if (!CntGpioDebounce(&st->lock, level, 20)) return;
    if (level == 1) {
        printf("%s send eSVC_MSG_TYPE_LOCK_STATE_LEVEL_HIGH\n", __func__);
        SendGpioMsg(eSVC_MSG_TYPE_LOCK_STATE_LEVEL_HIGH);
    } else {
        printf("%s send eSVC_MSG_TYPE_LOCK_STATE_LEVEL_LOW\n", __func__);
        SendGpioMsg(eSVC_MSG_TYPE_LOCK_STATE_LEVEL_LOW);
    }
}

void check_power_pulses(tGpioPollState* st, eCntArchType arch)
{
    if (st->lamp_count < kLampCountCap) ++st->lamp_count;
    bool newEnergy = IsNewEnergyStFlag() == eOS_TRUE;
    bool qm = arch == CNT_ARCH_TYPE_QM_XX;
    int level;
    if (read_level(qm ? eGPIO_INOUT_TYPE_CNT_CF : eGPIO_INOUT_TYPE_PRJ_CF, &level) &&
        rising_edge(&st->pwrPulse, level)) {
        count_pulse(&st->pwrPulse, qm ? eSVC_MSG_TYPE_CNT_PWR_ST_REPORT : eSVC_MSG_TYPE_PRJ_PWR_ST_REPORT);
        // The lamp state starts unknown (0): it counts as off.
        if (st->curPrjType != kLampOn && st->lamp_count < (newEnergy ? 1000u : 400u)) {
            printf("LAMP is on status, send it to management thread");
            SendGpioMsg(eSVC_MSG_TYPE_PRJ_LAMP_ON);
            st->curPrjType = kLampOn;
        }
        st->lamp_count = 0;
    }
    if (st->curPrjType == kLampOn && st->lamp_count > (newEnergy ? 1100u : 500u)) {
        SendGpioMsg(eSVC_MSG_TYPE_PRJ_LAMP_OFF);
        st->curPrjType = kLampOff;
        printf("LAMP is off status, send it to management thread");
    }
    if (!qm && read_level(eGPIO_INOUT_TYPE_CNT_CF, &level) && rising_edge(&st->cntPulse, level)) {
        count_pulse(&st->cntPulse, eSVC_MSG_TYPE_CNT_PWR_ST_REPORT);
    }
}

void check_lamp_level(tGpioPollState* st)
{
    int level;
    if (!read_level(eGPIO_INOUT_TYPE_PRJ_F0, &level)) return;
    if (CntGpioDebounce(&st->prjLamp, level, 100)) {
        SendGpioMsg(level == 1 ? eSVC_MSG_TYPE_PRJ_LAMP_OFF : eSVC_MSG_TYPE_PRJ_LAMP_ON);
    }
}

// The IP-reset key reads 0 while pressed.
void CntGpioProcIpResetInputCheck(tGpioPollState* st)
{
    int level;
    if (!read_level(eGPIO_INOUT_TYPE_IP_RESET, &level)) return;
    tGpioDebounce* d = &st->ipReset;
    if (level != d->raw) {
        d->raw = level;
        d->count = 0;
        if (level == 1 && st->ipResetTest == eOS_TRUE) {
            st->ipResetTest = eOS_FALSE;
            printf("IP reset test key release");
            SendPwrReportMsg(eSVC_MSG_TYPE_IP_RESET_TEST, 0);
        }
        return;
    }
    uint32_t before = d->count++;
    if (level == 1) {
        if (d->accepted != 1 && before > 5) {
            d->accepted = 1;
            d->count = 0;
        }
        return;
    }
    if (d->accepted == 0) return;  // held since the last reset
    if (d->count >= 11 && st->ipResetTest == eOS_FALSE) {
        st->ipResetTest = eOS_TRUE;
        printf("IP reset test key pressed");
        SendPwrReportMsg(eSVC_MSG_TYPE_IP_RESET_TEST, 1);
    }
    if (d->count > 500) {
        printf("%s send eSVC_MSG_TYPE_IP_RESET\n", __func__);
        SendGpioMsg(eSVC_MSG_TYPE_IP_RESET);
        d->count = 0;
        d->accepted = 0;
    }
}

void CntGpioProcExtAudioInputCheck(tGpioPollState* st)
{
    int level;
    if (!read_level(eGPIO_INOUT_TYPE_EXT_AUDIO, &level)) return;
    if (!CntGpioDebounce(&st->extAudio, level, 100)) return;
    bool exist = (level == 1) != (IsCntSupportSfpPort() == eOS_TRUE);
    if (exist) {
        printf("%s send eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_EXIST\n", __func__);
        SendGpioMsg(eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_EXIST);
    } else {
        printf("%s send eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_LOST\n", __func__);
        SendGpioMsg(eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_LOST);
    }
}

void check_pc_audio(tGpioPollState* st)
{
    int level;
    if (!read_level(eGPIO_INOUT_TYPE_BRDCST, &level)) return;
    if (!CntGpioDebounce(&st->pcAudio, level, 100)) return;
    bool exist = (level == 1) != (IsCntSupportSfpPort() == eOS_TRUE);
    SendGpioMsg(exist ? eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_EXIST : eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_LOST);
}

void* CntGpioInputReadTask(void*)
{
    static tGpioPollState st;
    CntGpioPollStateInit(&st);
    for (;;) {
        struct timeval tv = {0, 10000};
        select(0, nullptr, nullptr, nullptr, &tv);
        tGpioPollEnv env;
        env.sysReady = sys_state_get_sys_ready_state() != 0 ? eOS_TRUE : eOS_FALSE;
        int delay = sys_cfg_get_brdcst_off_delay();
        env.brdcstOffDelay = delay > 0 ? static_cast<uint32_t>(delay) : 0;
        CntGpioInputPoll(&st, &env);
    }
    return nullptr;
}

}  // namespace

int CntGpioDebounce(tGpioDebounce* d, int level, uint32_t threshold)
{
    if (level != d->raw) {
        d->raw = level;
        d->count = 0;
        return 0;
    }
    uint32_t before = d->count++;
    if (level != d->accepted && before > threshold) {
        d->accepted = level;
        d->count = 0;
        return 1;
    }
    return 0;
}

void CntGpioPollStateInit(tGpioPollState* st)
{
    *st = tGpioPollState();
    st->ipResetTest = eOS_FALSE;
}

void CntGpioInputPoll(tGpioPollState* st, const tGpioPollEnv* env)
{
    ++st->timeCnt;
    if (env->sysReady != eOS_TRUE) return;
    eCntArchType arch = GetCntArchType();
    bool qm74 = IsQm74DevType() == eOS_TRUE;
    bool hdmiBoard =
        arch == CNT_ARCH_TYPE_ALL_IN_PC || arch == CNT_ARCH_TYPE_NEW_V30_VTX || arch == CNT_ARCH_TYPE_ALL_IN_PC_V20;
    if (arch != CNT_ARCH_TYPE_NEW_V30_VTX && !qm74) check_brdcst(st, env);
    if (arch != CNT_ARCH_TYPE_ALL_IN_PC) CntGpioProcTsInputCheck(st);
    if (arch != CNT_ARCH_TYPE_OLD_VTX) check_power_pulses(st, arch);
    if (arch == CNT_ARCH_TYPE_OLD_VTX) check_lamp_level(st);
    if (arch != CNT_ARCH_TYPE_OLD_VTX) CntGpioProcIpResetInputCheck(st);
    if (hdmiBoard) CntGpioProcExtAudioInputCheck(st);
    if (arch == CNT_ARCH_TYPE_NEW_V30_VTX) check_pc_audio(st);
    if ((arch == CNT_ARCH_TYPE_NEW_V30_VTX || arch == CNT_ARCH_TYPE_ALL_IN_PC_V20) && GetCntHdmiHpdSt() == eOS_TRUE &&
        st->timeCnt % 50 == 0) {
        SendGpioMsg(eSVC_MSG_TYPE_HDMI_HPD_EVENT);
    }
}

int CntGpioModuleInit()
{
    uint8_t version = CntReadBoardVersion();
    CntSetBoardVersion(version);
    printf("dev version is %02x\n", version);
    eCntArchType arch = GetCntArchType();
    if (arch == CNT_ARCH_TYPE_ALL_IN_PC) {
        InitChipEp9442();
    } else if (arch == CNT_ARCH_TYPE_NEW_V30_VTX || arch == CNT_ARCH_TYPE_ALL_IN_PC_V20) {
        InitChipEp9442();
        uint8_t ctrl = 0;
        if (CntReadPca9545(&ctrl) == 0) {
            CntWritePca9545(0);
            CntSetHdmiHpdSt(eOS_TRUE);
        }
    }
    tVosTid tid = 0;
    if (VosNewTask(CntGpioInputReadTask, nullptr, eOD_PRIO_MEDIUM, 4096, &tid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start CntGpioInputReadTask fail! \r");
    }
    return 0;
}

uint8_t CntReadBoardVersion()
{
    uint8_t version = 0;
    for (int i = 0; i < 4; ++i) {
        int v = 0;
        if (GetCntCtrlGpioValue(eGPIO_INOUT_TYPE_HW_VER_0 + i, &v) == 0 && v != 0) {
            version = static_cast<uint8_t>(version | (1 << i));
        }
    }
    return version;
}
