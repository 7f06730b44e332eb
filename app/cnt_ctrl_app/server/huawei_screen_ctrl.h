// Conference screens that stand in for projectors.
#pragma once

// Sends projector command cmd (ePrjCmd) of projector prjId (0 first, 1
// HDBaseT) to the screens that stand in for it. Not built yet: does nothing.
void proc_huawei_screen_ctrl_http_req(int prjId, int cmd);
