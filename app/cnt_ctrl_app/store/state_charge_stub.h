// Charging stand and microphones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

// RW318 is 0, so a zeroed ChargeStubInfo already names that type; the type alone does not show
// that a stand has reported.
typedef enum : uint32_t {
    eMIC_CHARGE_STUB_TYPE_RW318 = 0,
    eMIC_CHARGE_STUB_TYPE_LB27C = 1,
} eMicChargeStubType;

// Offline must stay 0, because the resets rely on zeroed memory meaning offline.
typedef enum : uint32_t {
    eMIC_CUR_STATE_OFFLINE = 0,
    eMIC_CUR_STATE_CHARGING = 1,
    eMIC_CUR_STATE_USING = 2,
} eMicCurSate;

typedef enum : uint32_t {
    eMIC_TYPE_RW317 = 0,
    eMIC_TYPE_LB27M = 1,
} eMicType;

// Cleared by memset as part of the structures below, so it must remain plain data without
// constructors or owning members.
struct MicStInfo {
    eMicCurSate micOnlineSt;
    uint8_t micChargeval;
    uint8_t forceRep;
    eMicType micType;
    uint32_t micId;
    uint32_t micChargeCnt;
    uint32_t timoutVal;
};

struct ChargeStubInfo {
    uint8_t micStubSt;
    eMicChargeStubType micStubType;
    uint8_t stubTimeoutVal;
    uint8_t micAlarmFlag;
    uint8_t micAlarmActFlag;
    uint32_t micStubId;
    MicStInfo micSt[4];
    uint8_t micSlotSt[2];
};

// Each array has four entries, matching micSt in ChargeStubInfo; a change of one size has to be
// made in all of them.
struct MicStShakeFilter {
    uint8_t micShakeFilterFlag[4];
    uint32_t micShakeFilterTimer[4];
    MicStInfo micCurSt[4];
    MicStInfo micOldSt[4];
};

void sys_state_set_charge_stub_st(ChargeStubInfo chargStubSt);
// Points at the live state, not at a copy, and is paired with the mutex that the stand's setters
// lock.
StoreGuard<ChargeStubInfo> sys_state_get_charge_stub_st();
void sys_state_reset_charge_stub_st();
void reset_mic_stub_timeout_val();
uint8_t sys_state_get_mic_alarm_flag();
void sys_state_set_mic_alarm_flag(uint8_t v);
uint8_t sys_state_get_mic_alarm_act_flag();
void sys_state_set_mic_alarm_act_flag(uint8_t v);
eOsBool sys_state_get_charge_stub_exist_flag();
void sys_state_set_charge_stub_exist_flag(eOsBool v);
StoreGuard<MicStShakeFilter> sys_state_get_mic_shake_filter_info();
