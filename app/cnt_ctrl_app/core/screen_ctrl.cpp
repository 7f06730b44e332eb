#include "app/cnt_ctrl_app/core/screen_ctrl.h"

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"

namespace {

// A new scroll always stops the motor first, so both relays are never on.
void scroll(eScrScrollStat st)
{
    scrn_ctrl_auto_scroll_stop();
    const uint32_t time = sys_cfg_get_scr_scroll_delay();
    cnt_mgmr().timers.ScrnTimer = time;
    if (time == 0) return;
    sys_state_set_screen_state(st);
    if (st == eSCR_SCROLL_STAT_UP) {
        gpio_scrn_scroll_up();
        CntCtrlSetLed(LED_SCR_UP, 1);
    } else {
        gpio_scrn_scroll_down();
        CntCtrlSetLed(LED_SCR_DOWN, 1);
    }
}

}  // namespace

void scrn_ctrl_auto_scroll_stop()
{
    cnt_mgmr().timers.ScrnTimer = 0;
    sys_state_set_screen_state(eSCR_SCROLL_STAT_IDLE);
    gpio_scrn_scroll_stop();
    CntCtrlSetLed(LED_SCR_UP, 0);
    CntCtrlSetLed(LED_SCR_DOWN, 0);
}

void scrn_ctrl_auto_scroll_up()
{
    scroll(eSCR_SCROLL_STAT_UP);
}

void scrn_ctrl_auto_scroll_down()
{
    scroll(eSCR_SCROLL_STAT_DOWN);
}

void hdbt_scrn_ctrl_auto_scroll_stop()
{
    cnt_mgmr().timers.gHdbtScrnTimer = 0;
    sys_state_set_hdbt_screen_state(eSCR_SCROLL_STAT_IDLE);
}
