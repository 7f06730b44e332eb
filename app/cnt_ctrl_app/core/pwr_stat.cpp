#include "app/cnt_ctrl_app/core/pwr_stat.h"

#include "app/cnt_ctrl_app/store/store_state.h"

void proc_cnt_pwr_st_report(uint16_t type, uint32_t count)
{
    (void)type;
    (void)count;
}

uint8_t cnt_get_random_number()
{
    // djb2 over the ten characters of the device id.
    const char* id = central_ctrl_get_dev_id();
    uint32_t h = 5381;
    for (int i = 0; i < 10 && id != nullptr && id[i] != '\0'; ++i) h = h * 33 + static_cast<uint8_t>(id[i]);
    return static_cast<uint8_t>((h & 0xFF) % 10);
}

void offline_ctrl_proc_timer() {}

void dev_pwr_st_report_proc_timer() {}
