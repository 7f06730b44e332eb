// Internals shared by the settings files of the store.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstring>

#include "app/cnt_ctrl_app/store/store_guard.h"

// "Error:  Error, cannot open <path> for reading." on standard output.
void cfg_err_read(const char* absPath);
// "Error:  Error, cannot open <path> for writing." on standard output.
void cfg_err_write(const char* absPath);
// The device id (ten characters), fixed after the store start-up.
const char* cfg_dev_id();

// One settings record and its lock. Constant-initialised, so it can be used
// from any static context.
template <typename T>
struct CfgRecord {
    T data{};
    pthread_mutex_t mu = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

    void lock() { pthread_mutex_lock(&mu); }
    void unlock() { pthread_mutex_unlock(&mu); }
    T copy()
    {
        lock();
        T c = data;
        unlock();
        return c;
    }
    // Runs f(data) under the lock and returns its result.
    template <typename F>
    auto with(F f) -> decltype(f(data))
    {
        lock();
        struct Unlock {
            pthread_mutex_t* m;
            ~Unlock() { pthread_mutex_unlock(m); }
        } u{&mu};
        return f(data);
    }
    StoreGuard<const T> guard() { return StoreGuard<const T>(&data, &mu); }
};

// Writes the record's bytes to its file (temporary file and rename). Prints
// the writing error and returns -1 on failure.
int cfg_write_record(const char* absPath, const void* data, size_t size, mode_t mode = 0644);

struct central_ctrl_cfg;
// Changes the main record in memory under cfg_mutex, without marking a
// write-back (start-up adjustments).
void cfg_main_modify(void (*f)(central_ctrl_cfg& cfg, const void* arg), const void* arg);

struct cnt_sys_adv_cfg;
// Reads sysAdvCfg with the load corrections (see load_sys_adv_cfg); with
// upgrade set an older file is upgraded on disk. Bytes read, or < 0.
long cfg_read_adv_file(cnt_sys_adv_cfg* a, bool upgrade);
