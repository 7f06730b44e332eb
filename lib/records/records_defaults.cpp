#include "lib/records/records_defaults.h"

#include <cstring>

#include "lib/records/record_file.h"

void records_main_reset_ctrl_cfg(central_ctrl_cfg* cfg, const char* devId)
{
    std::memset(cfg, 0, sizeof *cfg);
    if (devId != nullptr) std::memcpy(cfg->desc, devId, strnlen(devId, 10));
}

void records_build_dev_cfg(const central_ctrl_cfg* cfg, dev_cfg* image)
{
    std::memcpy(&image->sysCfg, cfg, sizeof *cfg);
    image->sysCfgCrc = static_cast<int32_t>(record_byte_sum(cfg, sizeof *cfg));
}

void records_main_dft_sys_adv_cfg(cnt_sys_adv_cfg* cfg)
{
    std::memset(cfg, 0, sizeof *cfg);
    cfg->extPwrDelay = 120;
    cfg->eleLockDelay = 5;
    cfg->vx62lcdDelay = 60;
    cfg->lcdSrc = 1;
    cfg->icPowerOffDelay = 5;
    cfg->input1Type = 0;
    cfg->input2Type = 1;
    cfg->input3Type = 2;
    cfg->lcdDispType = 6;
    cfg->usb2SerialCtrlType = eUSB_SERIAL_CTRL_TYPE_CABLE_ELE_CLOCK;
    cfg->micNum = 1;
    cfg->micDisDspF = 1;
    cfg->faceAiTimeoutVal = 300;
    cfg->wirelessMicDisWiredMicF = 1;
    cfg->autoChnSwitchDelay = 10;
    cfg->sysLogEnable = 1;
}

void records_main_dft_power_interface_cfg(cnt_power_interface_cfg* cfg)
{
    cfg->extendPowerInterface = ePOWER_INTERFACE_EXTEND_POWER;
    cfg->screenPowerInterface = ePOWER_INTERFACE_SCREEN;
    cfg->mainPowerInterface = ePOWER_INTERFACE_MAIN_PROJ_POWER;
}

void records_main_dft_smart_class_cfg(cnt_smart_class_cfg* cfg)
{
    std::memset(cfg, 0, sizeof *cfg);
    cfg->priScnNum = 1;
    cfg->secScnNum = 1;
    cfg->dftChnnl = 1;
}

void records_main_dft_5g_mic_cfg(cnt_5g_mic_cfg* cfg)
{
    std::memset(cfg, 0, sizeof *cfg);
    cfg->ffpEnable = 1;
}

void records_main_dft_third_rec_cfg(cnt_rec_dev_cfg* cfg)
{
    std::memset(cfg, 0, sizeof *cfg);
    cfg->baud_rate = 5;
}
