// Server link: MQTT session, local link, face AI and the conference screens.
#pragma once

int MqttModuleInit();
int CtrlFaceAiModuleInit();
int CtrlLocalServerModuleInit();
int CtrlHuaWeiScreenModuleInit();
