// One install at a time, whoever installs: the server's upgrade and the
// port-8207 download take the same lock.
#pragma once

#include <mutex>

// Waits for the lock.
std::unique_lock<std::mutex> InstallLockWait();
// Takes the lock when it is free; owns_lock() is false while an install runs.
std::unique_lock<std::mutex> InstallLockTry();
// An install holds the lock now.
bool InstallRunning();
