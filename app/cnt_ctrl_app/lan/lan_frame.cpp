// The LAN frame, its check and the one shared send path.
#include "app/cnt_ctrl_app/lan/lan_frame.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/sys_services/sys_services.h"

// The sum wraps at 256: F0 and 20 (hex) give 10.
uint8_t LanSum(const uint8_t* p, size_t n)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + p[i]);
    return sum;
}

// Returns the frame's length field, which counts the bytes from the command through the checksum,
// or 0 when the frame is refused.
uint16_t ValidateData(const uint8_t* p_data, size_t data_len)
{
    if (p_data == nullptr || data_len < 5) return 0;
    if (p_data[0] != LAN_FRAME_HEAD || p_data[3] != LAN_FRAME_HEAD) return 0;
    const uint16_t n = static_cast<uint16_t>(p_data[1] | (p_data[2] << 8));
    // The received size must match exactly, and this must come before the reads at n + 3 and n +
    // 4, which it keeps inside the buffer. A zero n would make the summed length n - 1 wrap.
    if (data_len != static_cast<size_t>(n) + 5 || n == 0) return 0;
    if (p_data[n + 3] != LanSum(p_data + 4, n - 1)) return 0;
    if (p_data[n + 4] != LAN_FRAME_END) return 0;
    return n;
}

// Returns the frame's full size, or 0 when the payload is too long or null with a non-zero length.
// The caller's out must hold data_len + 17 bytes.
size_t LanBuildFrame(uint8_t cmd, const uint8_t* p_data, size_t data_len, uint8_t* out)
{
    if (data_len > LAN_MAX_PAYLOAD || (p_data == nullptr && data_len != 0)) return 0;
    // A 3-byte payload gives n = 15: the length bytes are 0F 00, the sum over 14 bytes from offset
    // 4 lands at 18, the end mark at 19, and the frame has 20 bytes.
    const size_t n = data_len + 12;
    out[0] = LAN_FRAME_HEAD;
    out[1] = static_cast<uint8_t>(n & 0xFF);
    out[2] = static_cast<uint8_t>(n >> 8);
    out[3] = LAN_FRAME_HEAD;
    out[4] = cmd;
    const char* id = central_ctrl_get_dev_id();
    // A short ID is padded with zeros; one that fills the field has no terminating zero.
    const size_t idLen = strnlen(id, LAN_DEV_ID_LEN);
    memset(out + LAN_FRAME_ID_OFS, 0, LAN_DEV_ID_LEN);
    memcpy(out + LAN_FRAME_ID_OFS, id, idLen);
    if (data_len != 0) memcpy(out + LAN_FRAME_PAYLOAD_OFS, p_data, data_len);
    out[n + 3] = LanSum(out + 4, n - 1);
    out[n + 4] = LAN_FRAME_END;
    return n + 5;
}

namespace {

// Guards both senders' static sockets and the shared frame buffer.
std::mutex net_send_mutex;

bool peer_ok(uint32_t peer_addr, uint16_t peer_port)
{
    return peer_addr != htonl(INADDR_ANY) && peer_addr != htonl(INADDR_BROADCAST) && peer_port != 0;
}

// Sends len bytes on *sock (created when -1); a failed send closes it so the
// next send opens a new one. Caller holds net_send_mutex.
void send_locked(int* sock, const char* creator, const char* who, const uint8_t* buf, size_t len, uint32_t peer_addr,
                 uint16_t peer_port)
{
    if (*sock < 0) {
        *sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (*sock < 0) {
            PrintErrorLine("%s: Create Sending socket failed\n", creator);
            return;
        }
    }
    // Keeps datagrams sent to a multicast group from coming back to listeners on this device. If
    // the option cannot be set, the datagram is sent all the same.
    const int loop = 0;
    if (setsockopt(*sock, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
        printf("%s set socket optionn failed!\n", who);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = peer_addr;
    to.sin_port = htons(peer_port);
    // The send does not block, so a full buffer counts as a failure too and closes the socket.
    // This datagram is lost; there is no second attempt.
    if (sendto(*sock, buf, len, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        PrintErrorLine("%s failed error:%d\n", who, errno);
        close(*sock);
        *sock = -1;
    }
}

}  // namespace

void SendDataToPeer(uint32_t peer_addr, uint16_t peer_port, uint8_t cmd, const uint8_t* p_data, size_t data_len)
{
    if (!peer_ok(peer_addr, peer_port)) return;
    static int send_socket = -1;
    static uint8_t buf[LAN_SEND_BUF_LEN];
    std::lock_guard<std::mutex> lock(net_send_mutex);
    // The frame is built under the lock because the buffer is static and shared by all calling
    // threads.
    const size_t len = LanBuildFrame(cmd, p_data, data_len, buf);
    if (len == 0) {
        PrintErrorLine("SendDataToPeer: payload of %zu bytes too long\n", data_len);
        return;
    }
    send_locked(&send_socket, "SendDataToServer", "SendDataToPeer", buf, len, peer_addr, peer_port);
}

void SendDataToServer(uint8_t cmd, const uint8_t* p_data, size_t data_len)
{
    const uint32_t server = GetLanServerIp();
    // Without a known server or an own address the report is dropped silently, not queued.
    if (server == 0 || sys_state_get_local_ip() == 0) return;
    SendDataToPeer(server, LAN_REPORT_PORT, cmd, p_data, data_len);
}

// Sends the bytes exactly as given, with no frame added, on a socket of its own, so a failure here
// does not close the one used for framed data.
void SendProxyDataToPeer(const uint8_t* p_data, size_t data_len, uint32_t peer_addr, uint16_t peer_port)
{
    if (!peer_ok(peer_addr, peer_port) || p_data == nullptr) return;
    static int proxy_send_socket = -1;
    std::lock_guard<std::mutex> lock(net_send_mutex);
    send_locked(&proxy_send_socket, "SendProxyDataToPeer", "SendProxyDataToPeer", p_data, data_len, peer_addr,
                peer_port);
}
