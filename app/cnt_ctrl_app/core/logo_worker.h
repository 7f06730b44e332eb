// The panel logo download, off the manager task: one worker thread takes
// one request at a time. A request that arrives while one runs waits; a
// newer one replaces the waiting one. The worker saves the record and
// publishes the result itself.
#pragma once

#include <cstdint>

#include "lib/records/records.h"

// What the worker calls (tests replace them).
struct tLogoWorkerOps {
    // Downloads the picture: 1 when current afterwards, else 0 or -1.
    int (*download)(uint32_t len, const char* dataP, uint32_t syncData);
    // Stores the record and publishes the result (1 or 0).
    void (*finish)(const tMqttLogoPicUpgrade* rec, int result);
};
tLogoWorkerOps logo_worker_real_ops();
// Takes effect for requests handed over afterwards.
void LogoWorkerSetOps(const tLogoWorkerOps& ops);

// Hands a request to the worker (starting it on first use).
void LogoWorkerSubmit(const tMqttLogoPicUpgrade& rec);
// True while a request waits or a download runs.
bool LogoWorkerBusy();
