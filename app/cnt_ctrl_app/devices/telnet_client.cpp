// Recorder telnet client: module start, the recorder task and the recording
// LEDs.
#include "app/cnt_ctrl_app/devices/telnet_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/cnt_ctrl_app/devices/camera_rcv.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "lib/records/record_file.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

std::atomic<eRecDevRecState> rec_dev_state{eREC_DEV_REC_STATE_NONE};
std::atomic<eOsBool> telnet_enabled{eOS_FALSE};
std::atomic<eOsBool> islegacyRecDev{eOS_FALSE};

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr uint16_t kTelnetPort = 23;
constexpr int kConnectTimeoutMs = 5000;
constexpr uint32_t kRetryMs = 5000;
constexpr auto kAttemptGap = std::chrono::seconds(1);
constexpr size_t kBlock = 2047;

// The module copy of the recorder settings; written before the task starts.
record_cfg srv_cfg;
std::atomic<uint32_t> gQuietMs{5000};

// A TCP connection to addr:port, given up after timeoutMs: the socket, or -1.
int connect_within(uint32_t addrHost, uint16_t port, int timeoutMs)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(addrHost);
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        if (poll(&p, 1, timeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) rc = 0;
    }
    if (rc != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, flags);
    return fd;
}

bool send_text(int fd, const std::string& text)
{
    return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

class RecorderSession {
   public:
    void run_once();

   private:
    void connect_step();
    void connected_step();
    // Reads what waits; false when the recorder closed the connection.
    bool read_waiting();
    void disconnect();

    int fd_ = -1;
    bool queryOut_ = false;
    bool havePassword_ = false;
    bool passwordLoaded_ = false;
    std::string password_;
    SteadyClock::time_point lastAttempt_{};
    RecLineParser parser_;
};

void RecorderSession::connect_step()
{
    if (!passwordLoaded_) {
        passwordLoaded_ = true;
        havePassword_ = secret_get("rec_password", &password_) == 0;
        if (!havePassword_) PrintErrorLine("secret rec_password is missing: the recorder login is not answered\n");
    }
    // At most one attempt a second: a recorder that accepts and closes at
    // once would otherwise be connected to in a busy loop.
    auto next = lastAttempt_ + kAttemptGap;
    auto now = SteadyClock::now();
    if (now < next) std::this_thread::sleep_for(next - now);
    lastAttempt_ = SteadyClock::now();
    fd_ = connect_within(srv_cfg.server, kTelnetPort, kConnectTimeoutMs);
    if (fd_ < 0) {
        VosSleep(kRetryMs);
        return;
    }
    queryOut_ = false;
    parser_ = RecLineParser();
}

bool RecorderSession::read_waiting()
{
    char buf[kBlock];
    for (;;) {
        ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            if (RecParseBlock(parser_, buf, static_cast<size_t>(n), srv_cfg.dev_id, RecApplyState) && havePassword_) {
                send_text(fd_, password_ + "\n");
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // 0: closed; EAGAIN: all read. A read error counts as a close.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void RecorderSession::connected_step()
{
    pollfd p{fd_, POLLIN, 0};
    int rc = poll(&p, 1, static_cast<int>(gQuietMs.load()));
    if (rc < 0) {
        if (errno != EINTR) disconnect();
        return;
    }
    if (rc == 0) {
        if (queryOut_) {
            disconnect();
            return;
        }
        char q[64];
        snprintf(q, sizeof q, "tnrc getrecordstateEX id:%d\n", srv_cfg.dev_id);
        send_text(fd_, q);
        queryOut_ = true;
        return;
    }
    queryOut_ = false;
    if (!read_waiting()) disconnect();
}

void RecorderSession::disconnect()
{
    if (telnet_enabled.load() == eOS_TRUE) {
        CntCtrlSetLed(LED_VIDEO, 0);
        rec_dev_state.store(eREC_DEV_REC_STATE_CLOSE);
    }
    close(fd_);
    fd_ = -1;
}

void RecorderSession::run_once()
{
    if (fd_ < 0) {
        if (srv_cfg.server == 0) {
            VosSleep(kRetryMs);
            return;
        }
        connect_step();
        return;
    }
    connected_step();
}

}  // namespace

void RecApplyState(eRecDevRecState st)
{
    switch (st) {
    case eREC_DEV_REC_STATE_OPEN:
        CntCtrlSetLed(LED_VIDEO, 1);
        break;
    case eREC_DEV_REC_STATE_CLOSE:
        CntCtrlSetLed(LED_VIDEO, 0);
        break;
    case eREC_DEV_REC_STATE_PAUSE:
        CntCtrlSetLed(LED_VIDEO, 2);
        break;
    default:
        return;
    }
    rec_dev_state.store(st);
}

void* TelnetProcTask(void* argP)
{
    (void)argP;
    RecorderSession s;
    for (;;) s.run_once();
    return nullptr;
}

void TelnetSetQuietMs(uint32_t ms)
{
    gQuietMs.store(ms);
}

int TelnetModuleInit()
{
    record_cfg cfg{};
    long n = record_file_read(REC_PATH_REC_CFG, &cfg, sizeof cfg);
    if (n < static_cast<long>(sizeof cfg) || cfg.server == 0xFFFFFFFFu) {
        memset(&cfg, 0, sizeof cfg);
        set_rec_cfg(&cfg);
    } else {
        printf("p_cfg->server:0x%x\r\n", cfg.server);
    }
    cfg.name[sizeof cfg.name - 1] = '\0';
    srv_cfg = cfg;
    const bool legacy = cfg.server != 0;
    telnet_enabled.store(legacy ? eOS_TRUE : eOS_FALSE);
    islegacyRecDev.store(legacy ? eOS_TRUE : eOS_FALSE);
    fputs(legacy ? "use old way to connect rec device\n" : "use new way to connect rec device\n", stdout);
    tVosTid tid;
    if (VosNewTask(legacy ? TelnetProcTask : CameraImageHttpRcvTask, nullptr, eOD_PRIO_MEDIUM, 4096, &tid) !=
        eOD_RET_SUCCESS) {
        PrintErrorLine(legacy ? "Start TelnetProcTask fail! \r\n" : "Start CameraImageHttpRcvTask fail! \r\n");
        return -1;
    }
    return 0;
}

void SendReachRecLedToPanel()
{
    const bool linked = telnet_enabled.load() == eOS_TRUE;
    const eRecDevRecState st = rec_dev_state.load();
    if (GetPanelType() == PANEL_TYPE_REACH) {
        CntCtrlSetLed(LED_REC_START, linked && st == eREC_DEV_REC_STATE_OPEN ? 1 : 0);
        CntCtrlSetLed(LED_REC_PAUSE, linked && st == eREC_DEV_REC_STATE_PAUSE ? 1 : 0);
        CntCtrlSetLed(LED_REC_STOP, linked && st != eREC_DEV_REC_STATE_OPEN && st != eREC_DEV_REC_STATE_PAUSE ? 1 : 0);
        CntCtrlSetLed(LED_REC_VGA_LOCK, 0);
        CntCtrlSetLed(LED_REC_CLOCK, 0);
        CntCtrlSetLed(LED_REC_INTERACTIVE, 0);
        CntCtrlSetLed(LED_REC_AUX_STREAM, 0);
        return;
    }
    uint8_t v = 0;
    if (linked && st == eREC_DEV_REC_STATE_OPEN) v = 1;
    if (linked && st == eREC_DEV_REC_STATE_PAUSE) v = 2;
    CntCtrlSetLed(LED_VIDEO, v);
}
