/*
 * Sends JSON and keep-alive frames to the one connected open-API client. Each send takes
 * g_tx_mutex, which guards the two static buffers as well as the socket; a JSON body is framed in
 * gDataBuffer, escaped into gLocalServerTxBuffer and written by send_all under a deadline. A
 * failed send marks the socket as dropped and shuts it down, but leaves the closing to
 * local_client_close, so the descriptor cannot be reused under a sender. The two notice functions
 * at the end build a report and hand it to the publisher instead.
 */
#include "app/cnt_ctrl_app/server/local_server_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/server/local_server.h"
#include "app/cnt_ctrl_app/server/local_server_internal.h"
#include "app/cnt_ctrl_app/server/pub_notify.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "lib/frame_codec/frame_codec.h"
#include "lib/sys_services/sys_services.h"

std::atomic<uint8_t> gLocalServerConnetcCntStateSendFlag{0};

namespace {

// Type 2 with body length 0: already a complete raw frame, so it bypasses gDataBuffer.
constexpr uint8_t kKeepAliveRaw[LOCAL_FRAME_HEAD_LEN] = {0x00, LOCAL_FRAME_TYPE_KEEP_ALIVE, 0x00, 0x00};

// Serialises whole frames on the connection and the closing of the client.
std::mutex g_tx_mutex;
// Changed only under g_tx_mutex; atomic because LocalServerClientSock reads it without the lock.
std::atomic<int> gClientSock{-1};
// A client whose send failed or timed out: later frames skip it until the
// task has closed it (under g_tx_mutex).
int g_dropped_sock = -1;
uint8_t gDataBuffer[LOCAL_FRAME_HEAD_LEN + LOCAL_FRAME_MAX_TX_BODY];
// Worst case, every byte escaped: 2 * (4 + 32761) + 2 = 65532 bytes.
uint8_t gLocalServerTxBuffer[FrameEncodedMax(sizeof gDataBuffer)];
std::atomic<int> g_send_timeout_ms{3000};

// Writes all n bytes within the send time-out. A client that stops reading
// fills its socket buffers and times the send out. 0, or the error number.
int send_all(int fd, const uint8_t* p, size_t n)
{
    // One deadline covers the whole frame, so a client that takes a few bytes at a time cannot
    // stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_send_timeout_ms.load());
    while (n > 0) {
        // MSG_DONTWAIT keeps a full socket buffer from blocking past the deadline; MSG_NOSIGNAL
        // turns a broken connection into EPIPE instead of a SIGPIPE that would end the process.
        const ssize_t w = send(fd, p, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0) return ETIMEDOUT;
            // Waits only for the time left. When poll times out, the loop tries send once more,
            // and a further EAGAIN then ends in ETIMEDOUT.
            pollfd pfd{fd, POLLOUT, 0};
            if (poll(&pfd, 1, static_cast<int>(left)) < 0 && errno != EINTR) return errno;
            continue;
        }
        return w < 0 ? errno : EPIPE;
    }
    return 0;
}

// Escapes and sends one raw frame; the caller holds g_tx_mutex.
int send_frame_locked(int fd, const uint8_t* raw, uint32_t rawLen)
{
    if (fd < 0 || fd == g_dropped_sock) return -1;
    const uint32_t n = packetByteStream(raw, rawLen, gLocalServerTxBuffer);
    const int err = send_all(fd, gLocalServerTxBuffer, n);
    if (err == 0) return 0;
    PrintErrorLine("local server send fail: %s, client dropped\n", strerror(err));
    // Part of the frame may already be out, so nothing may follow it on this connection; it also
    // spares later frames a full time-out each.
    g_dropped_sock = fd;
    // Wakes the task's receive, which then closes the socket.
    shutdown(fd, SHUT_RDWR);
    return -1;
}

// The caller holds g_tx_mutex. The length check keeps the copy inside gDataBuffer and the length
// within its two bytes: 300 is 0x012C and goes out as 01 2C.
int send_json_locked(int fd, const char* p_data, uint32_t data_len)
{
    if (fd < 0 || p_data == nullptr || data_len > LOCAL_FRAME_MAX_TX_BODY) return -1;
    gDataBuffer[0] = 0x00;
    gDataBuffer[1] = LOCAL_FRAME_TYPE_JSON;
    gDataBuffer[2] = static_cast<uint8_t>(data_len >> 8);
    gDataBuffer[3] = static_cast<uint8_t>(data_len & 0xFF);
    memcpy(gDataBuffer + LOCAL_FRAME_HEAD_LEN, p_data, data_len);
    return send_frame_locked(fd, gDataBuffer, LOCAL_FRAME_HEAD_LEN + data_len);
}

}  // namespace

uint32_t packetByteStream(const uint8_t* dataByte, uint32_t dataLen, uint8_t* msgBuf)
{
    const int n = FrameEncode(dataByte, dataLen, msgBuf, FrameEncodedMax(dataLen));
    return n < 0 ? 0 : static_cast<uint32_t>(n);
}

int SendDataToTcpClient(int fd, const char* p_data, uint32_t data_len)
{
    std::lock_guard<std::mutex> lock(g_tx_mutex);
    return send_json_locked(fd, p_data, data_len);
}

// The socket is read under the lock, so the task cannot close it between the read and the send.
void SendDataToZEMP(const char* p_data, uint32_t data_len)
{
    std::lock_guard<std::mutex> lock(g_tx_mutex);
    send_json_locked(gClientSock.load(), p_data, data_len);
}

int SendKeepAliveRspToTcpClient(int fd)
{
    std::lock_guard<std::mutex> lock(g_tx_mutex);
    return send_frame_locked(fd, kKeepAliveRaw, sizeof kKeepAliveRaw);
}

void SendKeepAliveRspToZEMP()
{
    std::lock_guard<std::mutex> lock(g_tx_mutex);
    send_frame_locked(gClientSock.load(), kKeepAliveRaw, sizeof kKeepAliveRaw);
}

int LocalServerClientSock()
{
    return gClientSock.load();
}

void LocalServerSetSendTimeoutMs(int ms)
{
    g_send_timeout_ms = ms;
}

void local_client_attach(int fd)
{
    std::lock_guard<std::mutex> lock(g_tx_mutex);
    // The system may give the new client the same descriptor number as a dropped one, which would
    // otherwise be refused.
    g_dropped_sock = -1;
    gClientSock = fd;
}

void local_client_close()
{
    std::lock_guard<std::mutex> lock(g_tx_mutex);
    // Waiting for the lock lets a running send finish first; later senders find -1.
    const int fd = gClientSock.exchange(-1);
    if (fd >= 0) close(fd);
    g_dropped_sock = -1;
}

// A non-zero time fills timeValueP, zero fills cancelFlagP; the other stays null. Both point at
// locals, so they are valid only during the publish call.
void CntCtrlSendClassOverTipsTimeNotifyToLocalServer(uint8_t classOverTime)
{
    uint32_t timeValue = classOverTime;
    uint8_t cancel = 1;
    tDevNotifyReport report{};
    report.type = eNOTIFY_REPORT_TYPE_SYS_POWER_OFF_DELAY;
    if (classOverTime != 0) {
        printf("class over notify time:%d\n", classOverTime);
        report.timeValueP = &timeValue;
    } else {
        report.cancelFlagP = &cancel;
    }
    PubDevNotifyReportToLocalServer(report);
}

void CntCtrlSendChargeStubAlarmNotifyToLocalServer(uint8_t flag)
{
    uint32_t timeValue = 0;
    uint8_t cancel = 1;
    tDevNotifyReport report{};
    report.type = eNOTIFY_REPORT_TYPE_CHARGE_STATION_NOT_POSITION_REMINDER;
    if (flag != 0) {
        report.timeValueP = &timeValue;
    } else {
        report.cancelFlagP = &cancel;
    }
    PubDevNotifyReportToLocalServer(report);
    PubDeviceStateUpdateToServer(eDEV_ST_REP_TYPE_CHARGE_STUB_ST);
}
