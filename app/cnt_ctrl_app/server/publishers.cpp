#include "app/cnt_ctrl_app/server/publishers.h"

void PubDeviceAllStateToServer() {}

void PubDeviceStateUpdateToServer(uint32_t stMask)
{
    (void)stMask;
}
void PubDeviceCfgToServer(int devConfigType)
{
    (void)devConfigType;
}
void PubDeviceLogoPicSyncInfoToServer() {}
void PubDevQrcodeReqToServer() {}
void PubDeviceBaseInfoToServer() {}
void PubDeviceAuxDevsToServer() {}
void PubOpenApiAccountInfoToLocalServer() {}
void PubDevOnlineToLocalServer() {}
void PubDevStartTypeToLocalServer() {}
void PubDevNetCfgToLocalServer() {}
void PubRfCfgToServer() {}
void PubPowerInterfaceCfgToServer() {}
void PubPicUpgradeToLocalServer() {}
void PubEleClockCfgToServer() {}
void Pub5gMicEqCfgToServer() {}
void PubThirdAudCfgToServer() {}
void PubThirdRfDevCfgToServer() {}
void PubChannNameCfgToServer() {}
void PubSyncValueReportToServer(int all)
{
    (void)all;
}
void PubGpioStatToServer() {}
void PubDeviceUserFeedbackInfoToServer(const uint8_t* feedback)
{
    (void)feedback;
}
