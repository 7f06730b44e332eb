/*
 * Defines the media state shared between the board code and the player. The broadcast record is
 * copied in and out under a mutex, and the clock set-up function is reached through an atomic
 * pointer, so the player can call it without depending on the code that registers it.
 */
#include "app/cnt_ctrl_app/store/media_ctrl_info.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/brd_session_info.h"

tArvoMediaPlayCtrlInfo gTarvoMediaPlayCtrlInfo;
struct RUA* gpRUAP = nullptr;

namespace {
stream_descr_info_t BrdSessionInfo;
std::mutex g_brdSessionInfoMutex;
std::atomic<int (*)()> g_initSysTime{nullptr};
}  // namespace

stream_descr_info_t* GetBrdSessionInfo()
{
    return &BrdSessionInfo;
}

void CopyBrdSessionInfo(stream_descr_info_t* out)
{
    std::lock_guard<std::mutex> lock(g_brdSessionInfoMutex);
    *out = BrdSessionInfo;
}

void SetBrdSessionInfo(const stream_descr_info_t* in)
{
    std::lock_guard<std::mutex> lock(g_brdSessionInfoMutex);
    BrdSessionInfo = *in;
}

void ClearBrdSessionInfo()
{
    std::lock_guard<std::mutex> lock(g_brdSessionInfoMutex);
    memset(&BrdSessionInfo, 0, sizeof BrdSessionInfo);
}

void SetBoardSysTimeSource(int (*initSysTime)())
{
    g_initSysTime = initSysTime;
}

int InitSysTimeFromBoard()
{
    // Loaded once, so the pointer tested is the one called even if another task registers a new
    // one meanwhile.
    int (*f)() = g_initSysTime.load();
    return f != nullptr ? f() : -1;
}
