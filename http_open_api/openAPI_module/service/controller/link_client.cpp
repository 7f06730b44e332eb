/*
 * Keeps one TCP connection to a peer and carries framed messages over it with three tasks: one
 * dials and reads, one counts keep-alive ticks, one polls the status. Received bytes pass through
 * the frame decoder to a command switch, which hands JSON bodies to the injected handler. Readers
 * and senders share localConn_ under netMutex_; dropping it shuts the socket down, which sends the
 * reading task back to dialling. The free functions at the end forward to a single instance, which
 * StartLinkClient has to create first.
 */
#include "http_open_api/openAPI_module/service/controller/link_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "http_open_api/openAPI_module/service/controller/link_frame.h"
#include "http_open_api/product/common_module/log/logger.h"

namespace controller {

namespace {

// A send that cannot go on for this long fails (a peer that stops reading
// must not hold the link lock for ever).
constexpr int kSendTimeoutSec = 5;

// Null until StartLinkClient runs, which the free senders report as a missing connection.
// Replacing or destroying the instance runs Stop and joins its tasks.
std::unique_ptr<LinkClient> gLink;

}  // namespace

// One connection; the socket is closed when the last holder lets go, so a
// blocked read never sees its descriptor reused.
struct LinkClient::Conn {
    explicit Conn(int s) : fd(s) {}
    ~Conn() { close(fd); }
    // Wakes a read blocked on the socket and fails further writes.
    void Shutdown() { shutdown(fd, SHUT_RDWR); }
    const int fd;
};

LinkClient::LinkClient(std::string host, uint16_t port, LinkTiming timing, JsonHandler onJson)
    : host_(std::move(host)), port_(port), timing_(timing), onJson_(std::move(onJson)), rBuffer_(kFrameMax)
{
    // The decoder writes into the storage of rBuffer_, so that vector must not be resized
    // afterwards. A frame over kFrameMax comes out marked as overflow, and handleReceiveData drops
    // it.
    FrameDecoderInit(&decoder_, rBuffer_.data(), kFrameMax, FRAME_ESC_STRICT, FRAME_OVF_TRUNCATE);
}

LinkClient::~LinkClient()
{
    Stop();
}

void LinkClient::Start()
{
    // The tasks take no signals: Ctrl-C goes to the thread that waits for it.
    sigset_t all, old;
    sigfillset(&all);
    // New threads inherit the mask of the thread that creates them, so it is blocked before the
    // tasks start and restored afterwards.
    pthread_sigmask(SIG_BLOCK, &all, &old);
    tasks_.emplace_back(&LinkClient::establishLocalConnection, this);
    tasks_.emplace_back(&LinkClient::keepAliveTask, this);
    tasks_.emplace_back(&LinkClient::statusPollTask, this);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// The order matters: the flag is set first so the connection task does not dial again, the notify
// ends the sleeps, and Finalize wakes a blocked read. Only then can the joins finish. One of the
// tasks must not call this, as it would join itself. A second call finds no tasks and does no
// harm.
void LinkClient::Stop()
{
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        stop_ = true;
    }
    stopCv_.notify_all();
    Finalize();
    for (auto& t : tasks_) t.join();
    tasks_.clear();
}

void LinkClient::Finalize()
{
    std::lock_guard<std::mutex> lock(netMutex_);
    drop_locked();
}

// The caller holds netMutex_. Shutdown comes before reset because read_loop holds its own
// reference: reset alone would leave the socket open and the read blocked.
void LinkClient::drop_locked()
{
    if (!localConn_) return;
    localConn_->Shutdown();
    localConn_.reset();
}

bool LinkClient::connected()
{
    std::lock_guard<std::mutex> lock(netMutex_);
    return localConn_ != nullptr;
}

bool LinkClient::stopping()
{
    std::lock_guard<std::mutex> lock(stopMutex_);
    return stop_;
}

// Returns true when stopping, false after the full wait. The predicate also catches a stop set
// before the wait began and ignores spurious wake-ups.
bool LinkClient::sleep_or_stop(int ms)
{
    std::unique_lock<std::mutex> lock(stopMutex_);
    return stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
}

std::shared_ptr<LinkClient::Conn> LinkClient::dial()
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        logger::Info(std::string("net.Dial err = ") + strerror(errno));
        return nullptr;
    }
    // Conn owns the descriptor from here on, so the early returns below close it.
    auto conn = std::make_shared<Conn>(s);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    // Takes a dotted IPv4 address only; a host name fails here.
    if (inet_pton(AF_INET, host_.c_str(), &addr.sin_addr) != 1) {
        logger::Info("net.Dial err = bad address " + host_);
        return nullptr;
    }
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        logger::Info("net.Dial err = dial tcp " + host_ + ":" + std::to_string(port_) +
                     ": connect: " + strerror(errno));
        return nullptr;
    }
    timeval tv{kSendTimeoutSec, 0};
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return conn;
}

void LinkClient::establishLocalConnection()
{
    const std::string address = host_ + ":" + std::to_string(port_);
    while (!stopping()) {
        std::shared_ptr<Conn> conn = dial();
        if (!conn) {
            if (sleep_or_stop(timing_.redialMs)) return;
            continue;
        }
        printf("connect %s success", address.c_str());
        fflush(stdout);
        {
            std::lock_guard<std::mutex> lock(netMutex_);
            // Checked under netMutex_ to close a race with Stop, which sets the flag before
            // Finalize takes this lock. Either the flag is seen here, or Finalize finds the
            // published connection and shuts it down.
            if (stopping()) return;
            localConn_ = conn;
        }
        read_loop(conn);
    }
}

void LinkClient::read_loop(const std::shared_ptr<Conn>& conn)
{
    std::vector<uint8_t> buf(kReadMax);
    std::chrono::steady_clock::time_point last_eof_log;
    bool eof_logged = false;
    unsigned eof_unlogged = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(netMutex_);
            // Another thread may have dropped the connection meanwhile; this loop then ends and
            // the task dials again.
            if (localConn_ != conn) return;
        }
        ssize_t n = read(conn->fd, buf.data(), buf.size());
        if (n > 0) {
            // Called without netMutex_, because the JSON handler may send a reply and send_frame
            // takes that lock.
            handleReceiveData(buf.data(), static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {
            // The peer closed its side: the keep-alive time-out drops the link.
            {
                std::lock_guard<std::mutex> lock(netMutex_);
                if (localConn_ != conn) return;
            }
            auto now = std::chrono::steady_clock::now();
            // Limits the log, since end of file repeats at each retry. With a retry of 100 ms and
            // a log interval of 1000 ms, the first is logged, about nine are counted, and the next
            // line says "(9 more)".
            if (!eof_logged || now - last_eof_log >= std::chrono::milliseconds(timing_.eofLogMs)) {
                std::string more = eof_unlogged ? " (" + std::to_string(eof_unlogged) + " more)" : "";
                logger::Info("conn.Read data len 0" + more);
                last_eof_log = now;
                eof_logged = true;
                eof_unlogged = 0;
            } else {
                eof_unlogged++;
            }
            if (sleep_or_stop(timing_.eofRetryMs)) return;
            continue;
        }
        if (errno == EINTR) continue;
        logger::Info(std::string("conn.Read err = ") + strerror(errno));
        std::lock_guard<std::mutex> lock(netMutex_);
        if (localConn_ == conn) drop_locked();
        // The next connection starts with a full allowance of missed keep-alives.
        gKeepAliveTimeCnt_ = 0;
        return;
    }
}

// Decoder state lives across calls, so a frame split over two reads is completed by the second.
// Finished frames are copied out because the decoder reuses its buffer, and are dispatched once
// all the bytes are consumed. Empty frames are skipped.
void LinkClient::handleReceiveData(const uint8_t* readData, size_t readLen)
{
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = 0; i < readLen; i++) {
        if (!FrameDecoderPut(&decoder_, readData[i])) continue;
        if (decoder_.overflow) {
            logger::Error("local link frame over " + std::to_string(kFrameMax) + " bytes dropped");
        } else if (decoder_.len > 0) {
            frames.emplace_back(decoder_.buf, decoder_.buf + decoder_.len);
        }
        FrameDecoderReset(&decoder_);
    }
    for (const auto& f : frames) {
        util::TcpMsg m = util::NewTcpMsg(f.data(), f.size());
        tcpCmdMsgProcess(m.Cmd, m.Body, m.BodyLen);
    }
}

std::string LinkClient::tcpCmdMsgProcess(int cmd, const std::string& body, int bodyLen)
{
    if (cmd == util::kTcpMsgJson) {
        std::string err = onJson_ ? onJson_(body, bodyLen) : std::string();
        if (!err.empty()) logger::Error("handleData fail: " + err);
        return err;
    }
    // Only a keep-alive frame clears the count; JSON traffic does not. Other commands are ignored.
    if (cmd == util::kTcpMsgKeepAlive) gKeepAliveTimeCnt_ = 0;
    return "";
}

void LinkClient::tcpSrvSendKeepAliveTimerHandler()
{
    // Counts ticks since the peer's last keep-alive. If kKeepAliveMisses were 3, ticks 1 to 3
    // would each send a frame and tick 4 would drop the link.
    int n = ++gKeepAliveTimeCnt_;
    if (n <= kKeepAliveMisses) {
        tcpSrvKeepAliveSentOut();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(netMutex_);
        drop_locked();
    }
    logger::Info("KeepAlive TimeOut");
    gKeepAliveTimeCnt_ = 0;
}

void LinkClient::keepAliveTask()
{
    while (!sleep_or_stop(timing_.keepAliveMs)) tcpSrvSendKeepAliveTimerHandler();
}

void LinkClient::statusPollTask()
{
    while (!sleep_or_stop(timing_.statusPollMs)) sendGetSysStatus();
}

std::string LinkClient::send_frame(const std::string& frame, const char* failLog, const char* failErr)
{
    // Held for the whole loop, so frames from different threads cannot mix when send takes only
    // part of one.
    std::lock_guard<std::mutex> lock(netMutex_);
    if (!localConn_) return "the tcp connection is not existed";
    size_t off = 0;
    while (off < frame.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the process.
        ssize_t n = send(localConn_->fd, frame.data() + off, frame.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            logger::Info(failLog);
            return failErr;
        }
        off += static_cast<size_t>(n);
    }
    return "";
}

std::string LinkClient::tcpSrvJsonSentOut(const std::string& body)
{
    // Allows for every body byte doubling when escaped: 32766 bytes give 65534 and pass, 32767
    // give 65536 and are refused. This also keeps the size within the 16-bit length field.
    if (2 * body.size() + 2 > 65535) return "send json data len long max err";
    return send_frame(util::TcpMsgFrame(util::kTcpMsgJson, body), "send data request fail",
                      "write data fail on tcp connection");
}

std::string LinkClient::tcpSrvKeepAliveSentOut()
{
    return send_frame(util::TcpMsgFrame(util::kTcpMsgKeepAlive, ""), "send alive request fail",
                      "write alive data fail on tcp connection");
}

std::string LinkClient::sendGetSysStatus()
{
    // The result is dropped: a poll without a connection is simply skipped until the next tick.
    tcpSrvJsonSentOut(R"({"primative":"GetStatus"})");
    return "";
}

LinkClient* TheLinkClient()
{
    return gLink.get();
}

void StartLinkClient(LinkClient::JsonHandler onJson)
{
    // gLink is set before Start, so a handler running on the new tasks can already use the free
    // senders.
    gLink = std::make_unique<LinkClient>("127.0.0.1", 18000, LinkTiming{}, std::move(onJson));
    gLink->Start();
}

std::string tcpSrvJsonSentOut(const std::string& body)
{
    LinkClient* l = TheLinkClient();
    return l ? l->tcpSrvJsonSentOut(body) : "the tcp connection is not existed";
}

std::string tcpSrvKeepAliveSentOut()
{
    LinkClient* l = TheLinkClient();
    return l ? l->tcpSrvKeepAliveSentOut() : "the tcp connection is not existed";
}

std::string sendGetSysStatus()
{
    LinkClient* l = TheLinkClient();
    return l ? l->sendGetSysStatus() : "";
}

}  // namespace controller
