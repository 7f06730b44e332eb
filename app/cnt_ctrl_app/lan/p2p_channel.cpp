/*
 * Answers a peer's UDP commands and carries one data channel between that peer and a device. The
 * receive task passes each datagram to ProcP2PDatagram, which checks the frame and the device id
 * and picks the handler. The channel is P2PConnection, guarded by p2p_mutex: a connect request
 * fills it in, status 2 from the device side makes it valid, and data then passes both ways until
 * a close, status 1 or the time-out resets it. The mutex is not recursive, so it is released
 * before calling helpers that lock it again.
 */
#include "app/cnt_ctrl_app/lan/p2p_channel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/lan/lan_frame.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/lan_report_json.h"
#include "app/cnt_ctrl_app/lan/lan_socket.h"
#include "app/cnt_ctrl_app/lan/srv_commands.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_links.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr size_t kRxBuf = 4096;
// The tick compares before it counts: ten ticks raise the counter from 0 to 10, and the eleventh
// finds 10 > 9 and closes the channel.
constexpr uint32_t kChannelTimeoutS = 9;
constexpr size_t kInfoHeadLen = 8;
constexpr size_t kRfNameEntryLen = 20;
constexpr size_t kRfNameTextLen = 16;
constexpr uint32_t kRfNameMapLen = CNT_RF_DEV_MAX * kRfNameEntryLen;
constexpr uint32_t kInfoTypeRfMap = 1;
constexpr uint8_t kActionClose = 2;

// Three states: idle has dev_id P2P_DEV_NONE, a request awaiting its answer has a device but valid
// 0, and an open channel has valid 1. The timeout field counts ticks since the device last sent
// data; data from the peer does not reset it.
struct P2PConnectCtrl {
    uint32_t peer_ip;  // network order
    uint16_t peer_port;
    uint8_t dev_id;
    uint8_t valid;
    uint32_t timeout;
};

pthread_mutex_t p2p_mutex = PTHREAD_MUTEX_INITIALIZER;
P2PConnectCtrl P2PConnection = {0, 0, P2P_DEV_NONE, 0, 0};
std::atomic<eOsBool> IsP2pSendData{eOS_FALSE};

P2PConnectCtrl channel()
{
    MutexLock(&p2p_mutex);
    P2PConnectCtrl c = P2PConnection;
    MutexUnlock(&p2p_mutex);
    return c;
}

uint32_t get_be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

void put_be32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Reads the peer's address from the channel, so it has to run before ResetP2PConnction, which
// zeroes it.
void reply_to_channel(uint8_t devId, uint8_t status)
{
    const P2PConnectCtrl c = channel();
    const uint8_t p[2] = {devId, status};
    SendDataToPeer(c.peer_ip, c.peer_port, P2P_CMD_CONNECT, p, sizeof p);
}

void ProcP2pGetCntInfo(uint32_t peer_ip, uint16_t retPort, const uint8_t* p_data)
{
    if (get_be32(p_data) != kInfoTypeRfMap) return;
    uint8_t reply[kInfoHeadLen + LAN_RF_NAME_MAP_LEN] = {};
    put_be32(reply, CNT_RET_INFO_TYPE_RF_MAP);
    put_be32(reply + 4, LAN_RF_NAME_MAP_LEN);
    RetSrvGetDevNameMapping(reply + kInfoHeadLen);
    SendDataToPeer(peer_ip, retPort, SERVER_CMD_GET_INFO_CMD, reply, sizeof reply);
}

// The payload must match exactly: two big-endian words for type and map length, then
// CNT_RF_DEV_MAX entries of 20 bytes, each 16 bytes of UTF-8 name and a big-endian device type.
// Anything else is dropped without a reply.
void set_rf_names(uint32_t peer_ip, uint16_t port, const uint8_t* p, size_t len)
{
    if (len != kInfoHeadLen + kRfNameMapLen || get_be32(p) != kInfoTypeRfMap || get_be32(p + 4) != kRfNameMapLen) {
        return;
    }
    for (uint8_t i = 0; i < CNT_RF_DEV_MAX; ++i) {
        const uint8_t* e = p + kInfoHeadLen + i * kRfNameEntryLen;
        // A name may fill all 16 bytes with no terminator; the 17th byte supplies it.
        char utf8[kRfNameTextLen + 1] = {0};
        memcpy(utf8, e, kRfNameTextLen);
        tRfDevName rec;
        memset(&rec, 0, sizeof rec);
        utf2gb(utf8, strnlen(utf8, kRfNameTextLen), rec.name, sizeof rec.name - 1);
        rec.nameLen = static_cast<uint32_t>(strnlen(rec.name, sizeof rec.name));
        rec.devType = get_be32(e + kRfNameTextLen);
        sys_state_set_rf_dev_name(i, &rec);
    }
    const uint8_t ok[5] = {0, 0, 0, 1, 0};
    SendDataToPeer(peer_ip, port, P2P_CMD_SET_RF_NAME, ok, sizeof ok);
    tRfDevNameMap map;
    {
        auto g = sys_state_get_rf_dev_name_map();
        map = *g;
    }
    sendMsgToMgmt(eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD, &map, sizeof map);
}

void set_sniffer(uint32_t peer_ip, uint16_t port, uint8_t on)
{
    if (on != 0) {
        sys_state_set_sniffer_ip(ntohl(peer_ip));
        printf("sniffer_ip: %x\n", ntohl(peer_ip));
    } else {
        sys_state_set_sniffer_ip(0);
        printf("sniffer_ip: %d\n", 0);
    }
    tSvcByteMsg rec{on};
    PostSvcRecord(eMSG_SRC_TYPE_NET, eSVC_MSG_TYPE_FORCE_CONNECT_SNIFFER, rec);
    const uint8_t r = on != 0 ? 1 : 0;
    SendDataToPeer(peer_ip, port, P2P_CMD_SNIFFER, &r, 1);
}

// The reply goes to the port named in the payload, not to the sender's: bytes 20 0F give 8207. Bit
// 0 of the stored status is replaced by the panel's current state, so 0x7 with the panel offline
// is reported as 0x6.
void rf_online(uint32_t peer_ip, const uint8_t* p)
{
    const uint16_t port = static_cast<uint16_t>(p[0] << 8 | p[1]);
    uint32_t bits = sys_state_get_rf_dev_online_status() & ~1u;
    if (up::PanelRfIsOnline() == eOS_TRUE) bits |= 1u;
    uint8_t r[5] = {1};
    put_be32(r + 1, bits);
    SendDataToPeer(peer_ip, port, P2P_CMD_RF_ONLINE, r, sizeof r);
}

void connect_req(uint32_t peer_ip, const uint8_t* p)
{
    const uint8_t dev = p[0];
    const uint8_t action = p[1];
    const uint16_t port = static_cast<uint16_t>(p[2] << 8 | p[3]);
    if (action == kActionClose) {
        if (dev != channel().dev_id) return;
        up::ReqDevSetupXconn(dev, kActionClose);
        if (channel().valid != 0) ResetP2PConnction();
        return;
    }
    // Only a valid channel blocks a new request, which is then dropped without a reply; a request
    // still awaiting its answer is overwritten. The new one stays at valid 0 until UpdateP2PStatus
    // reports 2.
    MutexLock(&p2p_mutex);
    const bool open = P2PConnection.valid != 0;
    if (!open) {
        P2PConnection.peer_port = port;
        P2PConnection.peer_ip = peer_ip;
        P2PConnection.dev_id = dev;
        P2PConnection.timeout = 0;
    }
    MutexUnlock(&p2p_mutex);
    if (open) return;
    IsP2pSendData = eOS_TRUE;
    up::ReqDevSetupXconn(dev, action);
}

// The length after the device byte must account for the whole payload: 05 00 02 needs exactly two
// more bytes. Data for P2P_DEV_SELF is handled in the box, the rest goes on to the device.
void channel_data(const uint8_t* p, size_t len)
{
    const uint8_t dev = p[0];
    const uint16_t l = static_cast<uint16_t>(p[1] << 8 | p[2]);
    if (len != l + 3u) return;
    const P2PConnectCtrl c = channel();
    if (c.valid == 0 || dev != c.dev_id) return;
    if (dev == P2P_DEV_SELF) {
        ProcP2PSelfData(p + 3, l);
    } else {
        up::XconnSendData(dev, l, p + 3);
    }
}

}  // namespace

eOsBool IsP2pSendDataFlag()
{
    return IsP2pSendData.load();
}

void ResetP2PConnction()
{
    MutexLock(&p2p_mutex);
    P2PConnection = {0, 0, P2P_DEV_NONE, 0, 0};
    IsP2pSendData = eOS_FALSE;
    MutexUnlock(&p2p_mutex);
}

void UpdateP2PStatus(uint8_t rf_dev_id, uint8_t status)
{
    if (status == 1) {
        reply_to_channel(rf_dev_id, 1);
        ResetP2PConnction();
        return;
    }
    if (status != 2) return;
    MutexLock(&p2p_mutex);
    // An idle channel holds P2P_DEV_NONE, so the second test keeps an answer with that id from
    // making an idle channel valid.
    const bool mine = P2PConnection.dev_id == rf_dev_id && P2PConnection.dev_id != P2P_DEV_NONE;
    if (mine) P2PConnection.valid = 1;
    MutexUnlock(&p2p_mutex);
    if (mine) reply_to_channel(rf_dev_id, 2);
}

void SendP2PData(uint8_t devId, const uint8_t* data, uint32_t len)
{
    if (len > P2P_DEV_DATA_MAX || (data == nullptr && len != 0)) return;
    MutexLock(&p2p_mutex);
    const P2PConnectCtrl c = P2PConnection;
    const bool send = c.valid != 0 && c.dev_id == devId;
    if (send) P2PConnection.timeout = 0;
    MutexUnlock(&p2p_mutex);
    if (!send) return;
    // The middle byte is the high half of the length, zero because len is at most 128.
    uint8_t payload[P2P_DEV_DATA_MAX + 3] = {devId, 0, static_cast<uint8_t>(len)};
    if (len != 0) memcpy(payload + 3, data, len);
    SendDataToPeer(c.peer_ip, c.peer_port, P2P_CMD_DATA, payload, len + 3);
}

void DevP2PConnTimeTick()
{
    MutexLock(&p2p_mutex);
    const P2PConnectCtrl c = P2PConnection;
    const bool expired = c.valid != 0 && c.timeout > kChannelTimeoutS;
    if (c.valid != 0 && !expired) ++P2PConnection.timeout;
    MutexUnlock(&p2p_mutex);
    // Called after the unlock because UpdateP2PStatus takes the same mutex. It tells the peer and
    // then resets the channel.
    if (expired) UpdateP2PStatus(c.dev_id, 1);
}

void ProcP2PDatagram(const uint8_t* data, size_t len, uint32_t fromNet, uint16_t fromPort)
{
    if (fromNet == htonl(INADDR_ANY) || fromNet == htonl(INADDR_BROADCAST)) return;
    const uint16_t n = ValidateData(data, len);
    if (n < 12) return;
    if (memcmp(data + LAN_FRAME_ID_OFS, central_ctrl_get_dev_id(), LAN_DEV_ID_LEN) != 0) return;
    const uint8_t* p = data + LAN_FRAME_PAYLOAD_OFS;
    // The test for n < 12 above keeps this from wrapping: n = 12 leaves an empty payload, n = 14
    // leaves the two bytes rf_online needs. Handlers without a length argument rely on the minimum
    // checked in their case.
    const size_t pl = n - 12u;
    switch (data[LAN_FRAME_CMD_OFS]) {
    case SERVER_CMD_GET_INFO_CMD:
        if (pl >= 4) ProcP2pGetCntInfo(fromNet, fromPort, p);
        break;
    case P2P_CMD_SET_RF_NAME:
        set_rf_names(fromNet, fromPort, p, pl);
        break;
    case P2P_CMD_SNIFFER:
        if (pl >= 1) set_sniffer(fromNet, fromPort, p[0]);
        break;
    case P2P_CMD_RF_ONLINE:
        if (pl >= 2) rf_online(fromNet, p);
        break;
    case P2P_CMD_CONNECT:
        // While a panel firmware upgrade runs, connect requests, closes included, and channel data
        // are dropped; the other commands are still served.
        if (pl >= 4 && IsPanelFwUpgradeTaskActive() != eOS_TRUE) connect_req(fromNet, p);
        break;
    case P2P_CMD_DATA:
        if (pl >= 3 && IsPanelFwUpgradeTaskActive() != eOS_TRUE) channel_data(p, pl);
        break;
    default:
        break;
    }
}

void* DevP2PConnRevTask(void*)
{
    static uint8_t buf[kRxBuf];
    VosSleep(1000);
    for (;;) {
        int fd = -1;
        for (;;) {
            fd = CreateFixedUdpSockOn(INADDR_ANY, LAN_P2P_PORT);
            // The pause follows each attempt, so a port that cannot be opened is retried about
            // once a second. A receive error closes the socket and comes back here for a new one.
            VosSleep(1000);
            if (fd > 0) break;
        }
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            ssize_t n = recvfrom(fd, buf, kRxBuf - 1, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0) {
                PrintErrorLine("received server command error\n");
                close(fd);
                break;
            }
            ProcP2PDatagram(buf, static_cast<size_t>(n), from.sin_addr.s_addr, ntohs(from.sin_port));
        }
    }
    return nullptr;
}
