// The PT2314 audio processors: chip A carries the programme audio, chip B the
// microphones and the broadcast audio. Both sit at one I2C address and are
// addressed through the chip-select outputs.
#include <cstdio>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "lib/sys_services/sys_services.h"

const uint8_t amp_para[4] = {0x58, 0x50, 0x48, 0x40};
const uint8_t bass_para[16] = {0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67,
                               0x6F, 0x6E, 0x6D, 0x6C, 0x6B, 0x6A, 0x69, 0x68};
const uint8_t treble_para[16] = {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77,
                                 0x7F, 0x7E, 0x7D, 0x7C, 0x7B, 0x7A, 0x79, 0x78};

namespace {

enum { SRC_NONE0 = 0, SRC_PC = 1, SRC_LAPTOP = 2, SRC_VDP = 3, SRC_BRDCST = 4, SRC_NONE = 5 };

const uint8_t kMinVolume = 0x3F;
const uint8_t kBrdBass = 0x64;
const uint8_t kBrdTreble = 0x7B;
const uint8_t kQm74BrdInput = 0x52;

// Settings index into the tables, clamped to the table.
uint8_t amp(uint8_t g)
{
    return amp_para[g > 3 ? 3 : g];
}

uint8_t bass(uint8_t b)
{
    return bass_para[b > 15 ? 15 : b];
}

uint8_t treble(uint8_t t)
{
    return treble_para[t > 15 ? 15 : t];
}

uint8_t volume_byte(uint8_t level)
{
    return static_cast<uint8_t>(63 - (level > 63 ? 63 : level));
}

// Microphone volume v uses the upper half of the chip's range.
uint8_t mic_byte(uint8_t v)
{
    if (v > 63) v = 63;
    return static_cast<uint8_t>(63 - (v + 63) / 2);
}

void mute()
{
    write_pt2314_cmd(0xDF);
    write_pt2314_cmd(0xFF);
}

void unmute()
{
    write_pt2314_cmd(0xC0);
    write_pt2314_cmd(0xE0);
}

// Broadcast level e, counted without 8-bit wrap-around.
int brd_level(const tAudioCtrlState* st)
{
    return static_cast<int>(st->brdVol) + static_cast<int>(st->brdGain);
}

uint8_t brd_byte(int e)
{
    if (e >= 64) return 0;
    if (e < 0) return 63;
    return static_cast<uint8_t>(63 - e);
}

uint8_t brd_input(const tAudioCtrlState* st)
{
    if (st->qm74 == eOS_TRUE && st->audioAmp > 1) return kQm74BrdInput;
    return static_cast<uint8_t>(amp(st->audioAmp) | 2);
}

void outputs(const tAudioCtrlState* st, int pa, int brdcst)
{
    if (st->ampType != 0) return;
    SetCntGpioOut(eGPIO_OUT_TYPE_PA, pa);
    SetCntGpioOut(eGPIO_OUT_TYPE_BRDCST, brdcst);
}

void set_audio_brdcst(const tAudioCtrlState* st)
{
    CntSelectAudioChip(PT2314_CHIP_A);
    mute();
    CntSelectAudioChip(PT2314_CHIP_B);
    mute();
    write_pt2314_cmd(static_cast<uint8_t>(amp(st->audioAmp) | 1));
    write_pt2314_cmd(bass(st->audioBass));
    write_pt2314_cmd(treble(st->audioTreble));
    write_pt2314_cmd(volume_byte(st->dftAudioVol));
    unmute();
}

void set_qm74_audio(const tAudioCtrlState* st)
{
    CntSelectAudioChip(PT2314_CHIP_A);
    mute();
    CntSelectAudioChip(PT2314_CHIP_B);
    mute();
    write_pt2314_cmd(static_cast<uint8_t>(amp(st->audioAmp) | 2));
    if (st->micOn != eOS_TRUE) return;
    write_pt2314_cmd(amp(st->micAmp));
    write_pt2314_cmd(bass(st->micBass));
    write_pt2314_cmd(treble(st->micTreble));
    if (st->micVol != 0) {
        write_pt2314_cmd(mic_byte(st->micVol));
        unmute();
    }
}

// Chip A's input for a source; -1 when none is written.
int chip_a_input(const tAudioCtrlState* st, int src)
{
    bool hdmi = st->hdmiAudio[src] == eOS_TRUE;
    bool mic5g = st->wireless5gMic == eOS_TRUE;
    bool embedded = st->embeddedEdid == eOS_TRUE;
    if (st->arch == CNT_ARCH_TYPE_ALL_IN_PC || st->arch == CNT_ARCH_TYPE_ALL_IN_PC_V20) {
        if (src == SRC_LAPTOP) return (mic5g || st->extAudio != eOS_TRUE) ? 2 : 1;
        if (src == SRC_PC) {
            if (!embedded && !hdmi) {
                printf("PC select analog audio");
                return 0;
            }
            printf("pc select HDMI audio");
            return 2;
        }
        return -1;
    }
    if (st->arch == CNT_ARCH_TYPE_NEW_V30_VTX) {
        if (src == SRC_LAPTOP) return (mic5g || hdmi) ? 2 : 0;
        if (src == SRC_PC) {
            if (st->angPcAudio == eOS_TRUE) {
                printf("ext select analog audio");
                return 1;
            }
            if (embedded || hdmi) {
                printf("pc switch audio to HDMI audio");
                return 2;
            }
            printf("PC select analog audio");
            return 1;
        }
        if (src == SRC_VDP) return ((hdmi && st->sfp == eOS_TRUE) || mic5g) ? 2 : 0;
    }
    // Inputs 0..3 only: sources without an input of their own write none.
    int input = src - 1;
    return input >= 0 && input <= 3 ? input : -1;
}

}  // namespace

void CntAudioApplyMinVolume(const tAudioCtrlState* st, int src)
{
    if (src < 0 || src > 5) {
        PrintErrorLine("audio src is error");
        return;
    }
    if (st->qm74 == eOS_TRUE) {
        set_qm74_audio(st);
        return;
    }
    CntSelectAudioChip(PT2314_CHIP_A);
    write_pt2314_cmd(kMinVolume);
    mute();
    write_pt2314_cmd(bass(st->audioBass));
    write_pt2314_cmd(treble(st->audioTreble));

    CntSelectAudioChip(PT2314_CHIP_B);
    mute();
    write_pt2314_cmd(kMinVolume);
    write_pt2314_cmd(static_cast<uint8_t>(amp(st->micAmp) | (st->wireless5gMic == eOS_TRUE ? 1 : 0)));
    write_pt2314_cmd(kMinVolume);
    write_pt2314_cmd(bass(st->micBass));
    write_pt2314_cmd(treble(st->micTreble));
    if (st->micOn == eOS_TRUE && st->micOpenDelay != eOS_TRUE) {
        unmute();
    } else {
        mute();
    }

    CntSelectAudioChip(PT2314_CHIP_A);
    int input = chip_a_input(st, src);
    if (input >= 0) write_pt2314_cmd(static_cast<uint8_t>(amp(st->audioAmp) | input));
    write_pt2314_cmd(kMinVolume);
    if (st->mute == eOS_TRUE) {
        mute();
    } else {
        unmute();
    }
}

void CntAudioApplyVolume(const tAudioCtrlState* st)
{
    int src = st->curAudio;
    if (src == SRC_NONE && st->onlyAmp != eOS_TRUE && st->qm74 != eOS_TRUE) return;
    if (src == SRC_BRDCST) {
        int e = brd_level(st);
        CntSelectAudioChip(PT2314_CHIP_B);
        write_pt2314_cmd(brd_byte(e));
        if (e > 0) {
            unmute();
        } else {
            mute();
        }
    } else if (st->qm74 == eOS_TRUE) {
        CntSelectAudioChip(PT2314_CHIP_B);
        if (st->micOn == eOS_TRUE && st->micVol != 0) {
            printf("adjust qm74 mic audio");
            write_pt2314_cmd(mic_byte(st->micVol));
            unmute();
        } else {
            mute();
        }
    } else {
        CntSelectAudioChip(PT2314_CHIP_A);
        write_pt2314_cmd(volume_byte(st->audioVol));
        CntSelectAudioChip(PT2314_CHIP_B);
        uint8_t v = 0;
        if (st->micOn == eOS_TRUE && st->micOpenDelay != eOS_TRUE) {
            v = st->micVol;
            if (st->micVoiceLimit != 0 && v > st->micVoiceLimit) v = st->micVoiceLimit;
        }
        if (v != 0) {
            unmute();
            write_pt2314_cmd(mic_byte(v));
        } else {
            mute();
        }
    }
    CntSelectAudioChip(PT2314_CHIP_NONE);
}

void CntAudioApplyBrdVolume(const tAudioCtrlState* st)
{
    int e = st->brdVol == 0 ? 0 : brd_level(st);
    CntSelectAudioChip(PT2314_CHIP_B);
    write_pt2314_cmd(brd_input(st));
    write_pt2314_cmd(kBrdBass);
    write_pt2314_cmd(kBrdTreble);
    write_pt2314_cmd(brd_byte(e));
    if (e > 0) {
        unmute();
    } else {
        mute();
    }
    CntSelectAudioChip(PT2314_CHIP_NONE);
}

void CntAudioApplyRouting(const tAudioCtrlState* st)
{
    int src = st->curAudio;
    bool qm74 = st->qm74 == eOS_TRUE;
    switch (src) {
    case SRC_PC:
    case SRC_LAPTOP:
    case SRC_VDP:
        if (src == SRC_PC && st->arch == CNT_ARCH_TYPE_QM_XX && !qm74) {
            set_audio_brdcst(st);
            outputs(st, 0, 1);
            break;
        }
        CntAudioApplyMinVolume(st, src);
        outputs(st, 0, 1);
        CntAudioApplyVolume(st);
        break;
    case SRC_BRDCST:
        if (st->brdSesId != 0) {
            int e = brd_level(st);
            CntSelectAudioChip(PT2314_CHIP_A);
            mute();
            CntSelectAudioChip(PT2314_CHIP_B);
            mute();
            write_pt2314_cmd(brd_input(st));
            write_pt2314_cmd(kBrdBass);
            write_pt2314_cmd(kBrdTreble);
            write_pt2314_cmd(brd_byte(e));
            if (e > 0) unmute();
        } else {
            set_audio_brdcst(st);
        }
        outputs(st, 0, 0);
        break;
    case SRC_NONE:
        if (!qm74 || st->qm74PwrOffMicDis == eOS_TRUE) {
            SetCntGpioOut(eGPIO_OUT_TYPE_PA, 1);
            SetCntGpioOut(eGPIO_OUT_TYPE_BRDCST, 1);
            CntSelectAudioChip(PT2314_CHIP_A);
            mute();
            CntSelectAudioChip(PT2314_CHIP_B);
            mute();
        } else {
            outputs(st, 0, 1);
            set_qm74_audio(st);
        }
        break;
    default:
        return;
    }
    CntSelectAudioChip(PT2314_CHIP_NONE);
}

void CntCtrlSetAudio()
{
    tAudioCtrlState st;
    CntAudioReadState(&st);
    CntAudioApplyRouting(&st);
}

void CntCtrlSetAudioVolum()
{
    tAudioCtrlState st;
    CntAudioReadState(&st);
    CntAudioApplyVolume(&st);
}

void CntCtrlSetCurBrdAudio()
{
    tAudioCtrlState st;
    CntAudioReadState(&st);
    CntAudioApplyBrdVolume(&st);
}

void CntCtrlSetMinAudioVolum(int src)
{
    tAudioCtrlState st;
    CntAudioReadState(&st);
    CntAudioApplyMinVolume(&st, src);
    CntSelectAudioChip(PT2314_CHIP_NONE);
}

int CntCtrlAudioModuleInit()
{
    CntSelectAudioChip(PT2314_CHIP_NONE);
    CntCtrlSetAudio();
    return 0;
}
