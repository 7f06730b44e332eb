#include "app/cnt_ctrl_app/lan/srv_announce.h"

void AnnounceTimerProc() {}

void ResetAnnounceTimerCnt() {}
