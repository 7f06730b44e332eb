// Power statistics of up to 33 devices and of the controller itself.
#include <atomic>

#include "app/cnt_ctrl_app/store/store_state.h"

namespace {

// Every element is atomic by itself. A period and its value are separate steps, so a reader can
// meet a new one beside an old one.
std::atomic<uint16_t> rfDevPwrStIdx[CNT_PWR_ST_DEV_MAX];
std::atomic<uint32_t> devCurPwrStPeriod[CNT_PWR_ST_DEV_MAX];
std::atomic<uint32_t> devCurPwrStVal[CNT_PWR_ST_DEV_MAX];
std::atomic<uint32_t> devHrPwrStPeriod[CNT_PWR_ST_DEV_MAX];
std::atomic<uint32_t> devHrPwrStVal[CNT_PWR_ST_DEV_MAX];
std::atomic<uint16_t> cntStReportIdx{0};
std::atomic<uint32_t> cntPwrStTimestamp{0};
// Behind the sys_state_*_cnt_pwr_st_period pair, despite the dev in its name; the cnt_cur pair
// uses the next variable.
std::atomic<uint32_t> devPwrStPeriod{0};
std::atomic<uint32_t> cntCurPwrStPeriod{0};

template <typename T>
T get_at(const std::atomic<T>* arr, uint8_t idx)
{
    // Index 32 is the last one read; 33 and above give 0, which a caller can't tell from a stored
    // 0.
    return idx < CNT_PWR_ST_DEV_MAX ? arr[idx].load() : 0;
}

// T is deduced from both the array and val, so the value must have exactly the element type; a
// uint16_t passed for a uint32_t array does not compile.
template <typename T>
void set_at(std::atomic<T>* arr, uint8_t idx, T val)
{
    // A write beyond index 32 is dropped without a report.
    if (idx < CNT_PWR_ST_DEV_MAX) arr[idx].store(val);
}

}  // namespace

uint16_t sys_state_get_rf_dev_pwr_st_idx(uint8_t devId)
{
    return get_at(rfDevPwrStIdx, devId);
}

void sys_state_set_rf_dev_pwr_st_idx(uint8_t devId, uint16_t idx)
{
    set_at(rfDevPwrStIdx, devId, idx);
}

uint32_t sys_state_get_dev_cur_pwr_st_period(uint8_t idx)
{
    return get_at(devCurPwrStPeriod, idx);
}

void sys_state_set_dev_cur_pwr_st_period(uint8_t idx, uint32_t val)
{
    set_at(devCurPwrStPeriod, idx, val);
}

uint32_t sys_state_get_dev_cur_pwr_st_val(uint8_t idx)
{
    return get_at(devCurPwrStVal, idx);
}

void sys_state_set_dev_cur_pwr_st_val(uint8_t idx, uint32_t val)
{
    set_at(devCurPwrStVal, idx, val);
}

uint32_t sys_state_get_dev_hr_st_period(uint8_t idx)
{
    return get_at(devHrPwrStPeriod, idx);
}

void sys_state_set_dev_hr_st_period(uint8_t idx, uint32_t val)
{
    set_at(devHrPwrStPeriod, idx, val);
}

uint32_t sys_state_get_dev_hr_st_val(uint8_t idx)
{
    return get_at(devHrPwrStVal, idx);
}

void sys_state_set_dev_hr_st_val(uint8_t idx, uint32_t val)
{
    set_at(devHrPwrStVal, idx, val);
}

uint16_t sys_state_get_cnt_pwr_st_idx()
{
    return cntStReportIdx.load();
}

void sys_state_set_cnt_pwr_st_idx(uint16_t v)
{
    cntStReportIdx.store(v);
}

uint32_t sys_state_get_cnt_pwr_st_timestamp()
{
    return cntPwrStTimestamp.load();
}

void sys_state_set_cnt_pwr_st_timestamp(uint32_t v)
{
    cntPwrStTimestamp.store(v);
}

uint32_t sys_state_get_cnt_pwr_st_period()
{
    return devPwrStPeriod.load();
}

void sys_state_set_cnt_pwr_st_period(uint32_t v)
{
    devPwrStPeriod.store(v);
}

uint32_t sys_state_get_cnt_cur_pwr_st_period()
{
    return cntCurPwrStPeriod.load();
}

void sys_state_set_cnt_cur_pwr_st_period(uint32_t v)
{
    cntCurPwrStPeriod.store(v);
}

// Puts the statistics back to their starting values one store at a time. Tasks that read meanwhile
// can see some entries reset and others not yet.
void ResetDevPwrStStatus()
{
    cntStReportIdx.store(0);
    cntPwrStTimestamp.store(0);
    devPwrStPeriod.store(0);
    cntCurPwrStPeriod.store(0);
    for (unsigned i = 0; i < CNT_PWR_ST_DEV_MAX; ++i) {
        // Device indexes restart at 0xFFFF, unlike the controller's own index, which restarts at
        // 0. It also differs from the 0 that get_at returns for a bad device number.
        rfDevPwrStIdx[i].store(0xFFFF);
        devCurPwrStPeriod[i].store(0);
        devCurPwrStVal[i].store(0);
        devHrPwrStPeriod[i].store(0);
        devHrPwrStVal[i].store(0);
    }
}
