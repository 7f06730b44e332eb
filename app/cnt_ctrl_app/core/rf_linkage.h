// RF devices behind the panel: linkage with power, projector and the I/O
// input, the smart class's LCD screens, the panels' device keys, the status
// reports of the panel's radio and the panel's time calibration.
#pragma once

#include <cstdint>

// RF linkage on power-on (1) or power-off (0).
void proc_rf_dev_linkage(int on);

// One-second work: the linkage delays, the panel time calibration (every
// fifth call of the tick) and the two I/O-input detectors.
void proc_rf_dev_linkage_timer();
void CntMakeRfTimeCal();
void IoHighEventTimerProc();
void IoLowEventTimerProc();

// The I/O-input event's actions: RF devices, and the room power (0 done, -1
// power-on refused while the system is disabled).
void ProcIoEventRfDevAct(bool ioHighEventFlag);
int ProcIoEventCntPwrAct(bool ioHighEventFlag);

// RF devices linked to the projector follow it: restored when it closes
// (true), off when it opens (false).
void proc_rf_dev_prj_link(bool prjClosed);
// The smart class's LCD screens (RF ids in the class-mode maps) on or off.
void proc_rw315_lcd_pwr_ctrl(bool on);

// A link panel asks for a command on a device.
void proc_86_box_air_ctrl_req(uint8_t devId, uint8_t cmd);
// The control panel's local air-conditioner key of a device.
void proc_air_buttom_action(uint8_t devId);
// A status report of the panel's radio: device id, status, ten more bytes,
// then extension items.
void proc_rf_dev_state_report(uint32_t msgLen, const uint8_t* msgP);
