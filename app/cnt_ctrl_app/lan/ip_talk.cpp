#include "app/cnt_ctrl_app/lan/ip_talk.h"

void ResetMicAlarmFile() {}
