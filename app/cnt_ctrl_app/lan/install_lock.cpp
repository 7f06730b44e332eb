/*
 * Guards installs with one process-wide mutex, handed out as a lock object that frees it when
 * destroyed.
 */
#include "app/cnt_ctrl_app/lan/install_lock.h"

namespace {
std::mutex gInstallMutex;
}

std::unique_lock<std::mutex> InstallLockWait()
{
    return std::unique_lock<std::mutex>(gInstallMutex);
}

std::unique_lock<std::mutex> InstallLockTry()
{
    return std::unique_lock<std::mutex>(gInstallMutex, std::try_to_lock);
}

bool InstallRunning()
{
    // The temporary lock is released at once, so the answer describes only that moment.
    return !InstallLockTry().owns_lock();
}
