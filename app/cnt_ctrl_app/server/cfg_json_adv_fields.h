// The scalar keys of "sysAdvCfg" and the fields of the advanced settings
// record they stand for (shared by its builder and reader).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/records/records.h"

// Ties one JSON key to a record field by byte offset, so the builder and the reader can walk the
// same tables without naming fields. Only widths 1 and 2 fit: the accessors test for 2 and treat
// the rest as a single byte.
struct AdvField {
    const char* key;
    size_t offset;  // in cnt_sys_adv_cfg
    uint8_t width;  // 1 or 2 bytes
};

// Offset and width both come from the record's declaration, so a field that changes between one
// and two bytes needs no edit here. Key and field are separate arguments because some differ:
// "preSignalSrc" stands for lcdSrc.
#define ADV_FIELD(key, field)                                                 \
    AdvField                                                                  \
    {                                                                         \
        key, offsetof(cnt_sys_adv_cfg, field), sizeof(cnt_sys_adv_cfg::field) \
    }

// The result is unsigned: a byte holding 0xFF reads as 255, not -1.
inline uint32_t adv_field_get(const cnt_sys_adv_cfg* cfgP, const AdvField& f)
{
    // Going through bytes keeps a two-byte field readable at an odd offset, where a direct 16-bit
    // load could be misaligned. Low byte first: 0x2C, 0x01 gives 0x012C, that is 300.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(cfgP) + f.offset;
    return f.width == 2 ? static_cast<uint32_t>(p[0] | (p[1] << 8)) : p[0];
}

// Stores the low byte, or the low 16 bits, of v.
inline void adv_field_set(cnt_sys_adv_cfg* cfgP, const AdvField& f, int64_t v)
{
    uint8_t* p = reinterpret_cast<uint8_t*>(cfgP) + f.offset;
    // Nothing is range-checked here: 300 stored in a one-byte field leaves 44. A key with a
    // restricted range has to be tested before this call.
    p[0] = static_cast<uint8_t>(v);
    // The second byte is touched only for two-byte fields; writing it for a one-byte field would
    // overwrite its neighbour in the record.
    if (f.width == 2) p[1] = static_cast<uint8_t>(v >> 8);
}

namespace adv_keys {
// These keys stand alone, not in a table, because the builder and the reader each handle them at
// their own place and in their own way, for example as a 0/1 flag.
const AdvField extPwrDelay = ADV_FIELD("extPwrDelay", extPwrDelay);
const AdvField eleLockDelay = ADV_FIELD("eleLockDelay", eleLockDelay);
const AdvField vx62lcdDelay = ADV_FIELD("vx62lcdDelay", vx62lcdDelay);
const AdvField icPowerOffDelay = ADV_FIELD("icPowerOffDelay", icPowerOffDelay);
const AdvField extPwrLinkBrd = ADV_FIELD("extPwrLinkBrd", expPwrLinkBrd);
const AdvField preSignalSrc = ADV_FIELD("preSignalSrc", lcdSrc);
const AdvField vx62PrjCtrl = ADV_FIELD("vx62PrjCtrl", vx62PrjCtrl);
const AdvField audSwitchEnFlag = ADV_FIELD("audSwitchEnFlag", audSwitchEnFlag);
const AdvField linkPwrType = ADV_FIELD("linkPwrType", linkPwrType);
const AdvField elelockLevel = ADV_FIELD("elelockLevel", elelockLevel);
const AdvField igmpVer = ADV_FIELD("igmpVer", igmpVer);
const AdvField ampType = ADV_FIELD("ampType", ampType);
const AdvField langDis = ADV_FIELD("langDis", langDis);
const AdvField pwrOffLockTime = ADV_FIELD("pwrOffLockTime", pwrOffLockTime);
const AdvField pwrOnLockTime = ADV_FIELD("pwrOnLockTime", pwrOnLockTime);
const AdvField forceBrdVolAdj = ADV_FIELD("forceBrdVolAdj", forceBrdVolAdj);
// The builder reports whatever is stored, while the reader takes only 1 or 2 and therefore does
// not pass this entry to its generic helpers.
const AdvField micNum = ADV_FIELD("micNum", micNum);
// Unlike the other optional keys, a missing one does not keep the stored value: the reader sets
// the field to 0 first.
const AdvField disableTelnet = ADV_FIELD("disableTelnet", telnetDisable);

// Required, from "videoInput1Type" to "usb2SerialCtrlType", in key order.
const AdvField videoAndIntf[] = {
    ADV_FIELD("videoInput1Type", input1Type),    ADV_FIELD("videoInput2Type", input2Type),
    ADV_FIELD("videoInput3Type", input3Type),    ADV_FIELD("videoOutPut1Type", output1Type),
    ADV_FIELD("videoOutPut2Type", output2Type),  ADV_FIELD("mainDispInfoType", prjDispType),
    ADV_FIELD("secDispInfoType", lcdDispType),   ADV_FIELD("vx61RfCtrlFlag", vx61RfCtrl),
    ADV_FIELD("prjAlarmDis", prjAlarmDis),       ADV_FIELD("prj2CtrlIntfType", prj2CtrlIntfType),
    ADV_FIELD("extComCtrlType", extComCtrlType), ADV_FIELD("usb2SerialCtrlType", usb2SerialCtrlType),
};
// Optional, "micStubEn" to "devUsingDelayTime", then "micMaxVolume" and
// "micLockDelay" (the voice reminder stands between the two groups).
const AdvField panelOpts[] = {
    ADV_FIELD("micStubEn", chargeStubFlag),
    ADV_FIELD("panelBeepEn", panelBeepEnFlag),
    ADV_FIELD("enableUserFeedback", userFeedbackEnFlag),
    ADV_FIELD("devUsingTime", classOverDelay),
    ADV_FIELD("devUsingDelayTime", extendClassOverDelay),
};
// The reader handles this group after the voice reminder, the builder before it. Values are looked
// up by key, so this affects only the order of the output.
const AdvField micOpts[] = {
    ADV_FIELD("micMaxVolume", micLimitVal),
    ADV_FIELD("micLockDelay", micLockDelay),
};
// Optional, "micAlarmDisFlag" to "offlineDisableClickPowerOn" (after "micNum").
const AdvField tailOpts[] = {
    ADV_FIELD("micAlarmDisFlag", micAlarmDisFlag),
    ADV_FIELD("micDisDspFlag", micDisDspF),
    ADV_FIELD("wirelessMicDisWiredMic", wirelessMicDisWiredMicF),
    ADV_FIELD("autoChnSwitchF", autoChnSwitchF),
    ADV_FIELD("autoChnSwitchDelay", autoChnSwitchDelay),
    ADV_FIELD("screenSyncSwitch", sameDispSwitchF),
    ADV_FIELD("chnAsyncSwitchSend", chnlAsyncSwitchSendF),
    ADV_FIELD("projectorLinkageScreen", scrnLinkPrjDis),
    ADV_FIELD("sysLogEnable", sysLogEnable),
    ADV_FIELD("rfDisAfterPwrOffF", rfDisAfterPwrOffF),
    ADV_FIELD("ioHighEventEnFlag", ioHighEventEnFlag),
    ADV_FIELD("ioHighDetectTime", ioHighDetectTime),
    ADV_FIELD("ioHighLinkCntAct", ioHighLinkCntAct),
    ADV_FIELD("ioLowEventEnFlag", ioLowEventEnFlag),
    ADV_FIELD("ioLowDetectTime", ioLowDetectTime),
    ADV_FIELD("ioLowLinkCntAct", ioLowLinkCntAct),
    ADV_FIELD("standy5GMic", wireless5gMicEnFlag),
    ADV_FIELD("videoBrdForceOpenPrj", brdForcePrjOnEnFlag),
    ADV_FIELD("offlineDisableClickPowerOn", offlinePanelPowerOnDis),
};
}  // namespace adv_keys
