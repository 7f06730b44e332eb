// RF device linkage with the room power.
#pragma once

// RF linkage on power-on (1) or power-off (0). Not built yet: does nothing.
void proc_rf_dev_linkage(int on);

// One-second work of the RF linkage delays, the panel time calibration and the
// I/O-input events. Not built yet: do nothing.
void proc_rf_dev_linkage_timer();
void CntMakeRfTimeCal();
void IoHighEventTimerProc();
void IoLowEventTimerProc();

// RF devices linked to the projector go to their projection state (false) or
// back (true). Not built yet: does nothing.
void proc_rf_dev_prj_link(bool prjClosed);
// Power of the smart class's LCD screen (an RF device). Not built yet: does
// nothing.
void proc_rw315_lcd_pwr_ctrl(bool on);
