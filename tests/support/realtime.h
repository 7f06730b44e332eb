// Whether a thread of this process may take a real-time scheduling policy
// (root, and no control group holding real-time time back).
#pragma once

#include <pthread.h>
#include <sched.h>

#include <thread>

inline bool realtime_permitted()
{
    bool permitted = false;
    std::thread t([&] {
        sched_param param = {};
        param.sched_priority = 1;
        permitted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    t.join();
    return permitted;
}
