#include "app/cnt_ctrl_app/core/cnt_mgmr.h"

namespace {
CntMgmr g_mgmr;
}

CntMgmr& cnt_mgmr()
{
    return g_mgmr;
}

void cnt_mgmr_reset()
{
    g_mgmr = CntMgmr();
}
