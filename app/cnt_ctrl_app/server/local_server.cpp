/*
 * Serves the local link on a loopback TCP port, one client at a time. The task opens the listening
 * socket, then accepts a client and feeds its bytes to a frame decoder; each complete frame is
 * either a keep-alive, which is answered, or a JSON text, which goes to the parsers. The decoder
 * is shared state without a lock, so the receive functions belong to one thread. It is reset
 * around each client.
 */
#include "app/cnt_ctrl_app/server/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/cnt_server.h"
#include "app/cnt_ctrl_app/server/json_read.h"
#include "app/cnt_ctrl_app/server/local_server_internal.h"
#include "app/cnt_ctrl_app/server/local_server_link.h"
#include "app/cnt_ctrl_app/server/srv_json_kinds.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "lib/frame_codec/frame_codec.h"
#include "lib/sys_services/sys_services.h"
#include "platform/vos/vos.h"

namespace {

constexpr uint32_t LOCAL_SERVER_TASK_STACK = 4096;
constexpr uint32_t LOCAL_SERVER_RX_CHUNK = 65534;

tVosTid LocalServerTaskId = 0;
int gServerSock = -1;
// A client silent this long gives way to one waiting in the listen queue
// (the keep-alive time-out of the open-API side).
std::atomic<int> g_idle_takeover_ms{18000};

// The frame assembler: the raw frame being collected, 0x7D escapes undone.
uint8_t rxedMsg[LOCAL_FRAME_MAX_RX];
// Set up during static initialization, so no separate call is needed before the first byte.
tFrameDecoder g_rx = [] {
    tFrameDecoder d;
    FrameDecoderInit(&d, rxedMsg, sizeof rxedMsg, FRAME_ESC_XOR_ANY, FRAME_OVF_TRUNCATE);
    return d;
}();

// Two bytes, high byte first: 0x01 0x02 gives 258.
uint16_t be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Parses a JSON text once and offers it to the parsers in turn; the first
// that accepts it runs its handler. false when none did.
bool dispatch_json(const char* text)
{
    json_object* obj = json_parse_text(text);
    if (obj == nullptr) return false;
    const bool taken = SrvJsonRunFirst(obj);
    // The object is released as soon as the handler returns, so a handler has to copy what it
    // wants to keep.
    json_object_put(obj);
    return taken;
}

}  // namespace

void tarvoSrvJsonMsgProcess(const uint8_t* dataP, uint32_t pkg_len)
{
    if (dataP == nullptr || pkg_len < LOCAL_FRAME_HEAD_LEN) return;
    // The head holds the type in bytes 0 and 1 and the body length in bytes 2 and 3. A length of 5
    // needs a frame of exactly the head plus 5 bytes; a shorter or longer one is ignored.
    if (pkg_len != LOCAL_FRAME_HEAD_LEN + be16(dataP + 2)) return;
    switch (be16(dataP)) {
    case LOCAL_FRAME_TYPE_KEEP_ALIVE:
        SendKeepAliveRspToZEMP();
        break;
    case LOCAL_FRAME_TYPE_JSON: {
        // The body carries no terminating zero.
        const std::string text(reinterpret_cast<const char*>(dataP + LOCAL_FRAME_HEAD_LEN),
                               pkg_len - LOCAL_FRAME_HEAD_LEN);
        dispatch_json(text.c_str());
        break;
    }
    default:
        break;
    }
}

void LocalServerRxBytes(const uint8_t* data, uint32_t len)
{
    for (uint32_t i = 0; i < len; i++) {
        // The decoder keeps its state between calls, so a frame may be spread over several reads
        // and one read may hold several frames.
        if (!FrameDecoderPut(&g_rx, data[i])) continue;
        // An oversized frame is cut in the buffer, so its content must not be processed.
        if (g_rx.overflow) {
            PrintErrorLine("local server frame over %u bytes dropped\n", static_cast<unsigned>(LOCAL_FRAME_MAX_RX));
        } else {
            tarvoSrvJsonMsgProcess(g_rx.buf, g_rx.len);
        }
        FrameDecoderReset(&g_rx);
    }
}

void LocalServerRxReset()
{
    FrameDecoderReset(&g_rx);
}

int LocalServerListen(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    // On TCP this only lets a restart bind beside connections of the last run
    // that linger in TIME_WAIT; a second listener on the port is still refused.
    const int on = 1;
    const int ret = setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (ret != 0) {
        PrintErrorLine("setsockopt: %d  %d\n", fd, ret);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Only programs on this machine can connect.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // Saved first, because close may change errno.
        const int err = errno;
        close(fd);
        if (err == EADDRINUSE) ExitFixedPortTaken(true, "127.0.0.1", port);
        return -1;
    }
    printf("local server bind successful!\r");
    // The backlog lets the next client wait in the queue while the current one is being served.
    if (listen(fd, 1) != 0) {
        const int err = errno;
        close(fd);
        if (err == EADDRINUSE) ExitFixedPortTaken(true, "127.0.0.1", port);
        return -1;
    }
    printf("local server listen successful!\r");
    return fd;
}

// Blocks until a client comes and returns 0 when that client has been served, or -1 when accept
// fails. It leaves serverSock open for the next call.
int LocalServerServeOne(int serverSock)
{
    const int fd = accept(serverSock, nullptr, nullptr);
    if (fd < 0) {
        WriteFlaggedEventLine("local server accept fail: %s!\r\n", strerror(errno));
        return -1;
    }
    LocalServerRxReset();
    local_client_attach(fd);
    gLocalServerConnetcCntStateSendFlag = 1;
    WriteFlaggedEventLine("local server accept successful!\r\n");
    // Static to keep 65534 bytes off the task's stack, so two threads must not run this function
    // at once.
    static uint8_t buff[LOCAL_SERVER_RX_CHUNK];
    using Clock = std::chrono::steady_clock;
    auto lastRx = Clock::now();
    // Set once a next client waits in the listen queue; the listening socket
    // is then no longer watched.
    bool nextWaits = false;
    for (;;) {
        int timeoutMs = -1;
        if (nextWaits) {
            const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastRx).count();
            if (silent >= g_idle_takeover_ms.load()) {
                printf("local server: client silent for %lld ms, serving the next\n", static_cast<long long>(silent));
                WriteFlaggedEventLine("local server drops a silent client for a waiting one\r\n");
                break;
            }
            // With the limit at 18000 ms and 5000 ms of silence, poll waits at most 13000 ms more.
            // While no client waits, the time-out stays -1 and a silent client is kept.
            timeoutMs = static_cast<int>(g_idle_takeover_ms.load() - silent);
        }
        pollfd pfd[2] = {{fd, POLLIN, 0}, {serverSock, POLLIN, 0}};
        // The waiting connection is not accepted yet, so its socket would stay readable and make
        // every poll return at once; it is left out after the first sight.
        if (poll(pfd, nextWaits ? 1 : 2, timeoutMs) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (!nextWaits && pfd[1].revents != 0) nextWaits = true;
        // Also reached on a time-out; the next pass then measures the silence again and drops the
        // client.
        if (pfd[0].revents == 0) continue;
        const ssize_t n = recv(fd, buff, sizeof buff, 0);
        if (n < 0 && errno == EINTR) continue;
        // 0 means the client closed the connection; other errors end the service in the same way.
        if (n <= 0) break;
        lastRx = Clock::now();
        LocalServerRxBytes(buff, static_cast<uint32_t>(n));
    }
    local_client_close();
    LocalServerRxReset();
    return 0;
}

void LocalServerSetIdleTakeoverMs(int ms)
{
    // A poll already waiting keeps its old time-out; the new limit counts from the next pass.
    g_idle_takeover_ms = ms;
}

void* LocalServerTask(void* argP)
{
    (void)argP;
    while ((gServerSock = LocalServerListen(LOCAL_SERVER_PORT)) < 0) sleep(1);
    for (;;) {
        // The pause keeps a lasting accept failure from spinning the task.
        if (LocalServerServeOne(gServerSock) < 0) usleep(10 * 1000);
    }
    return nullptr;
}

int CtrlLocalServerModuleInit()
{
    if (VosNewTask(LocalServerTask, nullptr, eOD_PRIO_MEDIUM, LOCAL_SERVER_TASK_STACK, &LocalServerTaskId) !=
        eOD_RET_SUCCESS) {
        PrintErrorLine("Start LocalServerMgmtTask fail! \r");
    }
    return 0;
}
