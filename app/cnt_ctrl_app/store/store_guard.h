// A scoped hand-out of a store record: holds the record's lock while the
// caller uses the record in place, and releases it when it goes out of scope.
//
//     auto cfg = sys_cfg_get_sys_cfg();     // locked from here
//     use(cfg->name);                      // ... to the end of the scope
//
// Keep a guard for as short a time as possible and never call out to other
// modules or take another record's guard while holding one. A guard may be
// empty (no record, no lock): test it with `if (g)` where a getter says so.
#pragma once

#include <pthread.h>

#include <mutex>

template <typename T>
class StoreGuard {
   public:
    // An empty guard.
    StoreGuard() = default;
    StoreGuard(T* p, pthread_mutex_t* m) : p_(p), lock_(m), unlock_(&unlock_pthread)
    {
        if (m != nullptr) pthread_mutex_lock(m);
    }
    StoreGuard(T* p, std::mutex* m) : p_(p), lock_(m), unlock_(&unlock_std<std::mutex>)
    {
        if (m != nullptr) m->lock();
    }
    StoreGuard(T* p, std::recursive_mutex* m) : p_(p), lock_(m), unlock_(&unlock_std<std::recursive_mutex>)
    {
        if (m != nullptr) m->lock();
    }
    StoreGuard(T* p, std::mutex& m) : StoreGuard(p, &m) {}
    StoreGuard(T* p, std::recursive_mutex& m) : StoreGuard(p, &m) {}
    ~StoreGuard() { release(); }

    StoreGuard(StoreGuard&& o) noexcept : p_(o.p_), lock_(o.lock_), unlock_(o.unlock_) { o.forget(); }
    StoreGuard& operator=(StoreGuard&& o) noexcept
    {
        if (this != &o) {
            release();
            p_ = o.p_;
            lock_ = o.lock_;
            unlock_ = o.unlock_;
            o.forget();
        }
        return *this;
    }
    StoreGuard(const StoreGuard&) = delete;
    StoreGuard& operator=(const StoreGuard&) = delete;

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

   private:
    static void unlock_pthread(void* m) { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(m)); }
    template <typename M>
    static void unlock_std(void* m)
    {
        static_cast<M*>(m)->unlock();
    }
    void forget()
    {
        p_ = nullptr;
        lock_ = nullptr;
        unlock_ = nullptr;
    }
    void release()
    {
        if (lock_ != nullptr && unlock_ != nullptr) unlock_(lock_);
        forget();
    }

    T* p_ = nullptr;
    void* lock_ = nullptr;
    void (*unlock_)(void*) = nullptr;
};

// Settings records use recursive mutexes, so a guard holder may still call
// the copy-out getters of the same record.
#define STORE_RECORD_MUTEX_INITIALIZER PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP
