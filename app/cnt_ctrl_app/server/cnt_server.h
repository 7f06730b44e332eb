// Server link: MQTT session, local link, face AI and the conference screens.
#pragma once

#include "app/cnt_ctrl_app/store/srv_port_cfg_json.h"
#include "app/cnt_ctrl_app/store/srv_rf_cfg_json.h"

int MqttModuleInit();
int CtrlFaceAiModuleInit();
int CtrlLocalServerModuleInit();
int CtrlHuaWeiScreenModuleInit();
