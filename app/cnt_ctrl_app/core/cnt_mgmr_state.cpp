#include "app/cnt_ctrl_app/core/cnt_mgmr.h"

#include <new>

namespace {
CntMgmr g_mgmr;
}

CntMgmr& cnt_mgmr()
{
    return g_mgmr;
}

void cnt_mgmr_reset()
{
    // Rebuilt in place: the object holds atomics, which do not copy.
    g_mgmr.~CntMgmr();
    new (&g_mgmr) CntMgmr();
}
