// The client side of the local link to the main program (127.0.0.1:18000):
// the connection task, framing, keep-alive and status poll, and the senders.
// Every sender returns "" on success, else the error text.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/frame_codec/frame_codec.h"

namespace controller {

// Sends body as one type-1 frame under the link lock.
std::string tcpSrvJsonSentOut(const std::string& body);
// Sends one keep-alive frame (7E 00 02 00 00 7E).
std::string tcpSrvKeepAliveSentOut();
// Sends {"primative":"GetStatus"}; only an encoding error is returned.
std::string sendGetSysStatus();

// Periods of the link's timers in milliseconds (tests shorten them).
struct LinkTiming {
    int keepAliveMs = 3000;
    int statusPollMs = 10000;
    int redialMs = 5000;
    int eofRetryMs = 100;
    // The end-of-stream line is logged at most once in this period.
    int eofLogMs = 5000;
};

class LinkClient {
   public:
    // The handler of type-1 bodies (body, length field): "" or an error text.
    using JsonHandler = std::function<std::string(const std::string& body, int bodyLen)>;

    static constexpr uint32_t kReadMax = 65535;
    // Largest frame collected; a longer one is dropped whole.
    static constexpr uint32_t kFrameMax = 65535;
    static constexpr int kKeepAliveMisses = 5;

    LinkClient(std::string host, uint16_t port, LinkTiming timing, JsonHandler onJson);
    ~LinkClient();
    LinkClient(const LinkClient&) = delete;
    LinkClient& operator=(const LinkClient&) = delete;

    // Starts the connection, keep-alive and status-poll tasks.
    void Start();
    // Ends the three tasks and closes the link.
    void Stop();
    // Closes the stored connection, if any; the tasks go on.
    void Finalize();

    std::string tcpSrvJsonSentOut(const std::string& body);
    std::string tcpSrvKeepAliveSentOut();
    std::string sendGetSysStatus();

    // The first readLen bytes of one read: collects frames and handles every
    // completed one. Connection task only.
    void handleReceiveData(const uint8_t* readData, size_t readLen);
    // One frame by type.
    std::string tcpCmdMsgProcess(int cmd, const std::string& body, int bodyLen);
    // One firing of the keep-alive timer.
    void tcpSrvSendKeepAliveTimerHandler();

    int keepAliveCount() const { return gKeepAliveTimeCnt_; }
    bool connected();

   private:
    struct Conn;

    void establishLocalConnection();
    void keepAliveTask();
    void statusPollTask();
    // Sleeps ms; true when the client is stopping.
    bool sleep_or_stop(int ms);
    bool stopping();
    std::shared_ptr<Conn> dial();
    // Reads until the stored connection is no longer conn.
    void read_loop(const std::shared_ptr<Conn>& conn);
    std::string send_frame(const std::string& frame, const char* failLog, const char* failErr);
    // Under netMutex_: shuts the stored connection down and clears it.
    void drop_locked();

    const std::string host_;
    const uint16_t port_;
    const LinkTiming timing_;
    const JsonHandler onJson_;

    std::mutex netMutex_;
    std::shared_ptr<Conn> localConn_;
    std::atomic<int> gKeepAliveTimeCnt_{0};

    std::vector<uint8_t> rBuffer_;
    tFrameDecoder decoder_;

    std::mutex stopMutex_;
    std::condition_variable stopCv_;
    bool stop_ = false;
    std::vector<std::thread> tasks_;
};

// The process's link client (created by StartLinkClient).
LinkClient* TheLinkClient();
// Creates the process's link client to 127.0.0.1:18000 and starts its tasks.
void StartLinkClient(LinkClient::JsonHandler onJson);

}  // namespace controller
