#include "app/cnt_ctrl_app/store/media_ctrl_info.h"

#include <atomic>

tArvoMediaPlayCtrlInfo gTarvoMediaPlayCtrlInfo;
struct RUA* gpRUAP = nullptr;

namespace {
stream_descr_info_t BrdSessionInfo;
std::atomic<int (*)()> g_initSysTime{nullptr};
}  // namespace

stream_descr_info_t* GetBrdSessionInfo()
{
    return &BrdSessionInfo;
}

void SetBoardSysTimeSource(int (*initSysTime)())
{
    g_initSysTime = initSysTime;
}

int InitSysTimeFromBoard()
{
    int (*f)() = g_initSysTime.load();
    return f != nullptr ? f() : -1;
}
