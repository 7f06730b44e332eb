// Notifications to the open-API service over the local link.
#pragma once

#include <cstdint>

typedef enum {
    eNOTIFY_REPORT_TYPE_SYS_POWER_OFF_DELAY = 1,
    eNOTIFY_REPORT_TYPE_CHARGE_STATION_NOT_POSITION_REMINDER = 4,
    eNOTIFY_REPORT_TYPE_SYS_IC_CARD_AUTH_RESULT = 6,
} eNotifyReportType;

// One notification: a time value, a cancel flag (either may be absent) and a
// text.
struct tDevNotifyReport {
    uint8_t type;
    uint32_t* timeValueP;
    uint8_t* cancelFlagP;
    char text[255];
};

// Sends "ReportDevNotify" over the local link. Not built yet: does nothing.
void PubDevNotifyReportToLocalServer(tDevNotifyReport notifyData);
