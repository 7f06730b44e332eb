#include "app/cnt_ctrl_app/devices/panel_ic_reader.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <nfc/nfc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "lib/sys_services/repeat_limit.h"
#include "lib/sys_services/sys_services.h"
#include "platform/vos/vos.h"

namespace {

constexpr size_t PN532_DGRAM_MAX = 512;
constexpr int BRIDGE_POLL_MS = 20;
// The bridge thread's wait: until bytes come, a flush is asked, a read
// starts or ends, or the open read's deadline passes.
constexpr int BRIDGE_WAIT_WOKEN = -1;
constexpr uint32_t SOCK_RETRY_MS = 1000;
// After the device is open, a read that has not ended by then is aborted
// (a muted panel would otherwise leave libnfc waiting without limit).
constexpr int64_t READ_DEADLINE_MS = 1200;
constexpr int FLUSH_WAIT_MS = 1000;
constexpr size_t MAX_TARGETS = 16;

std::atomic<int> sockFd{-1};
int ptyMaster = -1;
int ptySlave = -1;  // kept open so the master never sees a hang-up
nfc_context* nfcCtx = nullptr;
nfc_connstring nfcConn = {};
std::atomic<bool> drvReady{false};
std::once_flag initOnce;

// The open device while a read runs, for the bridge's abort.
std::mutex devMutex;
nfc_device* openDev = nullptr;
std::atomic<int64_t> readDeadline{0};

// Stale bytes are dropped by the bridge itself, so none it holds in flight
// slips past the flush.
std::atomic<uint32_t> flushReq{0};
std::atomic<uint32_t> flushDone{0};

// Wakes the bridge from its wait (an eventfd it polls beside its two ends).
std::atomic<int> wakeFd{-1};

void wake_bridge()
{
    const int fd = wakeFd.load();
    const uint64_t one = 1;
    if (fd >= 0 && write(fd, &one, sizeof one) < 0) return;
}

int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Bound to 127.0.0.1:6789 and connected to it: only datagrams sent from that
// same address queue on it.
int open_loopback_socket()
{
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(PN532_LOOPBACK_PORT);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

bool ensure_socket()
{
    if (sockFd.load() >= 0) return true;
    int s = open_loopback_socket();
    if (s < 0) {
        static RepeatLimit limit;
        unsigned skipped = 0;
        if (limit.Due(RepeatLimit::Clock::now(), &skipped)) {
            PrintErrorLine("card reader: cannot bind 127.0.0.1:%u: %s (%u repeats)\n", PN532_LOOPBACK_PORT,
                           strerror(errno), skipped);
        }
        return false;
    }
    sockFd.store(s);
    return true;
}

bool open_pty()
{
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) {
        if (m >= 0) close(m);
        return false;
    }
    char name[128] = {};
    if (ptsname_r(m, name, sizeof name) != 0) {
        close(m);
        return false;
    }
    int s = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0) {
        close(m);
        return false;
    }
    termios t{};
    if (tcgetattr(s, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(s, TCSANOW, &t);
    }
    fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
    ptyMaster = m;
    ptySlave = s;
    snprintf(nfcConn, sizeof nfcConn, "pn532_uart:%s:115200", name);
    return true;
}

void write_all(int fd, const uint8_t* p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
        } else if (w < 0 && errno == EAGAIN) {
            pollfd pf{fd, POLLOUT, 0};
            poll(&pf, 1, BRIDGE_POLL_MS);
        } else if (w < 0 && errno != EINTR) {
            return;
        }
    }
}

void drop_stale_bytes()
{
    int s = sockFd.load();
    if (s >= 0) FlushNfcSocket(s);
    tcflush(ptyMaster, TCIOFLUSH);
    tcflush(ptySlave, TCIOFLUSH);
}

void abort_overdue_read()
{
    const int64_t d = readDeadline.load();
    if (d == 0 || now_ms() < d) return;
    std::lock_guard<std::mutex> lk(devMutex);
    if (openDev != nullptr) nfc_abort_command(openDev);
    readDeadline.store(0);
}

// How long a pass waits: waitMs (none of its own when negative), cut to
// the open read's deadline.
int bridge_wait_ms(int waitMs)
{
    const int64_t d = readDeadline.load();
    if (d == 0) return waitMs;
    // One past the deadline, so that the pass after the wait finds it passed.
    const int64_t left = std::max<int64_t>(0, d - now_ms() + 1);
    return waitMs >= 0 && waitMs < left ? waitMs : static_cast<int>(left);
}

// One pass of the bridge: false while the socket cannot be made.
bool bridge_step(int waitMs)
{
    if (!ensure_socket()) return false;
    const uint32_t req = flushReq.load();
    if (req != flushDone.load()) {
        drop_stale_bytes();
        flushDone.store(req);
    }
    abort_overdue_read();
    pollfd pf[3] = {{ptyMaster, POLLIN, 0}, {sockFd.load(), POLLIN, 0}, {wakeFd.load(), POLLIN, 0}};
    if (poll(pf, 3, bridge_wait_ms(waitMs)) <= 0) return true;
    if (pf[2].revents & POLLIN) {
        uint64_t n = 0;
        if (read(pf[2].fd, &n, sizeof n) < 0) n = 0;
    }
    if (pf[0].revents & POLLIN) {
        // What libnfc wrote, as 0x28 commands of at most 128 bytes.
        uint8_t buf[PANEL_PN532_DATA_MAX];
        ssize_t n = read(ptyMaster, buf, sizeof buf);
        if (n > 0) CntCtrlSendPn532DataToPanel(buf, static_cast<uint32_t>(n), 0);
    }
    if (pf[1].revents & POLLIN) {
        uint8_t buf[PN532_DGRAM_MAX];
        ssize_t n = recv(pf[1].fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) write_all(ptyMaster, buf, static_cast<size_t>(n));
    }
    return true;
}

void* Pn532BridgeTask(void*)
{
    for (;;) {
        if (!bridge_step(BRIDGE_WAIT_WOKEN)) VosSleep(SOCK_RETRY_MS);
    }
    return nullptr;
}

// Has the bridge drop what is queued, and waits until it has.
void request_flush()
{
    const uint32_t req = flushReq.fetch_add(1) + 1;
    wake_bridge();
    for (int waited = 0; waited < FLUSH_WAIT_MS && flushDone.load() != req; waited += 5) VosSleep(5);
}

void set_open_dev(nfc_device* dev)
{
    {
        std::lock_guard<std::mutex> lk(devMutex);
        openDev = dev;
        readDeadline.store(dev != nullptr ? now_ms() + READ_DEADLINE_MS : 0);
    }
    // The bridge's wait now ends at the new deadline.
    wake_bridge();
}

uint32_t uid_number(const nfc_target& t)
{
    const uint8_t* u = t.nti.nai.abtUid;
    return static_cast<uint32_t>(u[0]) << 24 | static_cast<uint32_t>(u[1]) << 16 | static_cast<uint32_t>(u[2]) << 8 |
           u[3];
}

bool open_bridge()
{
    ensure_socket();
    if (wakeFd.load() < 0) wakeFd.store(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (ptyMaster >= 0) return true;
    if (!open_pty()) {
        PrintErrorLine("card reader: cannot open a pseudo-terminal: %s\n", strerror(errno));
        return false;
    }
    return true;
}

void init_once()
{
    if (!open_bridge()) return;
    nfc_init(&nfcCtx);
    if (nfcCtx == nullptr) {
        PrintErrorLine("card reader: nfc_init failed\n");
        return;
    }
    tVosTid tid = 0;
    if (VosNewTask(Pn532BridgeTask, nullptr, eOD_PRIO_LOW, 0, &tid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start Pn532BridgeTask fail! \r");
        return;
    }
    drvReady.store(true);
}

}  // namespace

void FlushNfcSocket(int sock)
{
    uint8_t buf[PN532_DGRAM_MAX];
    while (recv(sock, buf, sizeof buf, MSG_DONTWAIT) >= 0) {
    }
}

void init_pn532_drv()
{
    std::call_once(initOnce, init_once);
}

int getPanelIcId(uint8_t* buf, int size)
{
    if (!drvReady.load()) return -1;
    request_flush();
    nfc_device* dev = nfc_open(nfcCtx, nfcConn);
    if (dev == nullptr) {
        request_flush();
        return -1;
    }
    set_open_dev(dev);
    int res = -1;
    if (nfc_initiator_init(dev) >= 0) {
        nfc_target targets[MAX_TARGETS];
        const nfc_modulation nm = {NMT_ISO14443A, NBR_106};
        res = nfc_initiator_list_passive_targets(dev, nm, targets, MAX_TARGETS);
        if (res < 0) res = -1;
        if (res > 0 && buf != nullptr && size > 0) {
            snprintf(reinterpret_cast<char*>(buf), static_cast<size_t>(size), "%u", uid_number(targets[0]));
            printf("bufPtrP value:%s\n", reinterpret_cast<char*>(buf));
        }
    }
    set_open_dev(nullptr);
    nfc_close(dev);
    request_flush();
    return res;
}

std::string Pn532BridgeOpen()
{
    if (!open_bridge()) return std::string();
    char name[128] = {};
    if (ptsname_r(ptyMaster, name, sizeof name) != 0) return std::string();
    return name;
}

void Pn532BridgeStep(int waitMs)
{
    bridge_step(waitMs);
}

void SendPn532RetDataToNfcLib(const uint8_t* data, uint32_t len)
{
    const int s = sockFd.load();
    if (s < 0 || data == nullptr || len == 0) return;
    send(s, data, len, MSG_DONTWAIT);
}
