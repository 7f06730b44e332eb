#include "app/cnt_ctrl_app/server/local_server_link.h"

#include <cstdio>

#include "app/cnt_ctrl_app/server/pub_notify.h"
#include "app/cnt_ctrl_app/server/publishers.h"

std::atomic<uint8_t> gLocalServerConnetcCntStateSendFlag{0};

void SendDataToZEMP(const char*, uint32_t) {}

void CntCtrlSendClassOverTipsTimeNotifyToLocalServer(uint8_t classOverTime)
{
    uint32_t timeValue = classOverTime;
    uint8_t cancel = 1;
    tDevNotifyReport report{};
    report.type = eNOTIFY_REPORT_TYPE_SYS_POWER_OFF_DELAY;
    if (classOverTime != 0) {
        printf("class over notify time:%d\n", classOverTime);
        report.timeValueP = &timeValue;
    } else {
        report.cancelFlagP = &cancel;
    }
    PubDevNotifyReportToLocalServer(report);
}

void CntCtrlSendChargeStubAlarmNotifyToLocalServer(uint8_t flag)
{
    uint32_t timeValue = 0;
    uint8_t cancel = 1;
    tDevNotifyReport report{};
    report.type = eNOTIFY_REPORT_TYPE_CHARGE_STATION_NOT_POSITION_REMINDER;
    if (flag != 0) {
        report.timeValueP = &timeValue;
    } else {
        report.cancelFlagP = &cancel;
    }
    PubDevNotifyReportToLocalServer(report);
    PubDeviceStateUpdateToServer(eDEV_ST_REP_TYPE_CHARGE_STUB_ST);
}
