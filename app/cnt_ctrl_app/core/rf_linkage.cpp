#include "app/cnt_ctrl_app/core/rf_linkage.h"

void proc_rf_dev_linkage(int on)
{
    (void)on;
}

void proc_rf_dev_linkage_timer() {}

void CntMakeRfTimeCal() {}

void IoHighEventTimerProc() {}

void IoLowEventTimerProc() {}

void proc_rf_dev_prj_link(bool prjClosed)
{
    (void)prjClosed;
}

void proc_rw315_lcd_pwr_ctrl(bool on)
{
    (void)on;
}
