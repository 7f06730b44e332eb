/*
 * Shares one MQTTAsync handle and counts its running borrows, so that the owner can destroy the
 * client once nobody uses it. Taking the handle and raising the count happen under one lock, so a
 * withdrawal either sees the borrow or leaves it empty.
 */
#include "app/cnt_ctrl_app/server/mqtt_client.h"

#include <condition_variable>
#include <mutex>

std::atomic<int> isClientConnected{0};

namespace {

std::mutex gClientLock;
std::condition_variable gBorrowsEnded;
MQTTAsync gClient = nullptr;
int gBorrows = 0;

MQTTAsync borrow()
{
    std::lock_guard<std::mutex> lock(gClientLock);
    if (gClient != nullptr) ++gBorrows;
    return gClient;
}

}  // namespace

MqttClientBorrow::MqttClientBorrow() : client_(borrow()) {}

MqttClientBorrow::~MqttClientBorrow()
{
    // An empty borrow was not counted, so it must not lower the count.
    if (client_ == nullptr) return;
    std::lock_guard<std::mutex> lock(gClientLock);
    if (--gBorrows == 0) gBorrowsEnded.notify_all();
}

void mqtt_client_install(MQTTAsync client)
{
    std::lock_guard<std::mutex> lock(gClientLock);
    gClient = client;
}

MQTTAsync mqtt_client_withdraw()
{
    std::unique_lock<std::mutex> lock(gClientLock);
    MQTTAsync client = gClient;
    gClient = nullptr;
    // The handle is cleared first, so the count can only fall. A thread that still holds a borrow
    // must not call this: it would wait for itself.
    gBorrowsEnded.wait(lock, [] { return gBorrows == 0; });
    return client;
}
