// The announcement receiver on 231.10.5.84:7805, the server address in its
// fixed and search modes, and the upkeep the manager's tick runs.
#include "app/cnt_ctrl_app/lan/srv_announce.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/lan/dev_discovery.h"
#include "app/cnt_ctrl_app/lan/lan_frame.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/lan_socket.h"
#include "app/cnt_ctrl_app/lan/srv_reports.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/sys_services/sys_services.h"
#include "platform/vos/vos.h"

namespace {

// Upkeep calls counted while the server is not online.
std::atomic<uint32_t> gMqttSetupTime{0};
std::atomic<uint32_t> gAnnounceTimerCnt{0};

constexpr size_t kAnnRxBuf = 512;
// Longest frame handled. relay_announce copies a frame into a stack buffer of this size and relies
// on the check in ProcAnnounceDatagram. The receive buffer is larger, so a longer datagram arrives
// with a length above the limit and is dropped rather than cut to fit.
constexpr size_t kAnnMaxLen = 255;
constexpr int kRejoinAfterMs = 30 * 1000;
// Bytes 13 to 16 of a frame: the server's address in a relayed announcement.
constexpr size_t kRelayedIpOfs = 13;

int open_relay_socket()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // With loopback off, frames relayed through this socket are not delivered back to this host's
    // own receiver.
    const int loop = 0;
    int rc = setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    if (rc != 0) PrintErrorLine("forward socket error: %d  %d\n", fd, rc);
    return fd;
}

int open_announce_socket()
{
    for (;;) {
        int fd = CreateMulticastSock(LAN_MCAST_GROUP, LAN_ANNOUNCE_PORT, 0);
        if (fd >= 0) return fd;
        VosSleep(1000);
    }
}

// Sends a copy to the group with the command changed, the original sender's address written in and
// the sum computed again. The received buffer stays as it was.
void relay_announce(const uint8_t* data, size_t len, uint32_t fromNet, int relaySock)
{
    // 19 bytes is the shortest frame in which the address in bytes 13 to 16 stays clear of the
    // sum, which is then in byte 17.
    if (relaySock < 0 || len < 19) return;
    uint8_t out[kAnnMaxLen];
    memcpy(out, data, len);
    out[LAN_FRAME_CMD_OFS] = SERVER_CMD_ANNOUNCE_RELAYED;
    memcpy(out + kRelayedIpOfs, &fromNet, 4);
    // The sum is the last byte but one and covers everything from byte 4 up to itself: for 19
    // bytes, 13 bytes from 4 to 16. It has to follow the two changes above, as both lie in that
    // range.
    out[len - 2] = LanSum(out + 4, len - 6);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(LAN_MCAST_GROUP);
    to.sin_port = htons(LAN_ANNOUNCE_PORT);
    sendto(relaySock, out, len, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

}  // namespace

// The candidate server is the sender, or for a relayed frame the address carried in it. With a
// search mode other than 0 it must equal the current server address. In mode 0 it may be adopted,
// and if it is not, it must still match the current one. The caller has already made sure that the
// command byte is present.
void ProcSrvAnnounce(const uint8_t* data, size_t len, uint32_t fromNet, int relaySock)
{
    const uint8_t cmd = data[LAN_FRAME_CMD_OFS];
    uint32_t candidate = fromNet;
    if (cmd == SERVER_CMD_ANNOUNCE_RELAYED) {
        if (len < kRelayedIpOfs + 4) return;
        memcpy(&candidate, data + kRelayedIpOfs, 4);
    }
    if (candidate == htonl(INADDR_ANY) || candidate == htonl(INADDR_BROADCAST)) return;
    if (GetSrvSearchMode() != 0) {
        if (candidate != GetLanServerIp()) return;
    } else if (AdoptLanServerIp(candidate)) {
        if (candidate != 0) printf("server ip is 0x%x\n", ntohl(candidate));
        // The state record keeps the address in host order, while the LAN server address is in
        // network order; hence the conversions here.
        sys_state_set_server_ip(ntohl(candidate));
        if (IsDevOnLine() != eOS_TRUE) up::SendMqttStartCmdToMqttModule(0, ntohl(candidate), LAN_MQTT_PORT);
    } else if (candidate != GetLanServerIp()) {
        return;
    }
    // The copy goes out with the relayed command, which does not pass this test, so boxes do not
    // relay each other's copies in a loop.
    if (cmd == SERVER_CMD_ANNOUNCE_RELAY) relay_announce(data, len, fromNet, relaySock);
}

void ProcAnnounceDatagram(const uint8_t* data, size_t len, uint32_t fromNet)
{
    static int relaySock = -1;
    // Tried again on each datagram until it succeeds. Until then relaySock is -1 and announcements
    // are handled without being relayed.
    if (relaySock < 0) relaySock = open_relay_socket();
    if (data == nullptr || len < LAN_FRAME_CMD_OFS + 1 || len > kAnnMaxLen) return;
    switch (data[LAN_FRAME_CMD_OFS]) {
    case SERVER_CMD_ANNOUNCE:
    case SERVER_CMD_ANNOUNCE_RELAY:
    case SERVER_CMD_ANNOUNCE_RELAYED:
        ProcSrvAnnounce(data, len, fromNet, relaySock);
        break;
    case DEV_CMD_AUTO_FIND:
        ProcessDevAutoFind(nullptr);
        break;
    case DEV_CMD_AUTO_IP_CFG:
        ProcessDevAutoIpCfg(data, len, nullptr);
        break;
    case SNIFF_CMD_PROXY:
        ProcSniffProxyFrame(data, len, fromNet);
        break;
    case SNIFF_CMD_ECHO:
        SendProxyDataToPeer(data, len, fromNet, LAN_REPLY_PORT);
        break;
    default:
        break;
    }
}

void* CtrlAnnounceRevTask(void*)
{
    VosSleep(1000);
    int fd = open_announce_socket();
    static uint8_t buf[kAnnRxBuf];
    for (;;) {
        int ready = LanWaitReadable(fd, kRejoinAfterMs);
        if (ready == 0) {
            // Renews the membership on switches that forget it.
            DestoryMulticastSock(fd, LAN_MCAST_GROUP);
            fd = open_announce_socket();
            continue;
        }
        if (ready < 0) continue;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        ssize_t n = recvfrom(fd, buf, kAnnRxBuf - 1, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 1) continue;
        ProcAnnounceDatagram(buf, static_cast<size_t>(n), from.sin_addr.s_addr);
    }
    return nullptr;
}

bool LanFollowLocalIp()
{
    uint32_t ip = 0;
    uint32_t mask = 0;
    if (get_host_info(&ip, &mask) != 0) return false;
    if (ip == sys_state_get_local_ip() || (ip >> 24) == 88) return false;
    sys_state_set_local_ip(ip);
    return true;
}

int AnnounceTimerProc()
{
    SendKeeAlive();
    // fetch_add returns the old count, so the first call after a reset does nothing here. While
    // the server is online the count goes 1, 2 and back to 0, so its state is looked at on every
    // second call. While it is offline the count keeps rising and each further call checks again.
    if (gMqttSetupTime.fetch_add(1) + 1 >= 2) {
        if (IsDevOnLine() == eOS_TRUE) {
            gMqttSetupTime.store(0);
        } else if (GetSrvSearchMode() == 0) {
            // With the address cleared, a later announcement can supply a new one.
            SetLanServerIp(0);
        }
    }
    // True just once per change, because the new address is stored before it returns. State and
    // local info are then sent again, and the MQTT start is repeated if a server is known.
    if (LanFollowLocalIp()) {
        printf("localIp is:0x%x\n", sys_state_get_local_ip());
        up::PubDevOnlineSt();
        up::PubDeviceAllStateToServer();
        up::CntCtrlSendCntLocalInfoCmd();
        const uint32_t server = sys_state_get_server_ip();
        if (server != 0) up::SendMqttStartCmdToMqttModule(0, server, LAN_MQTT_PORT);
    }
    SniffProxyUpkeep();
    return 0;
}

void ResetAnnounceTimerCnt()
{
    gAnnounceTimerCnt.store(0);
}
