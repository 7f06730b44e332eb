// Discovery, password-protected IP setting, proxy mode and its relay task.
#include "app/cnt_ctrl_app/lan/dev_discovery.h"

#include <arpa/inet.h>
#include <crypt.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/cnt_ctrl_app/lan/lan_frame.h"
#include "app/cnt_ctrl_app/lan/lan_socket.h"
#include "app/cnt_ctrl_app/lan/srv_commands.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/mac_reader.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "platform/sys/sys.h"

namespace {

// Answers discovery requests, changes the IP settings after a web login check, and relays between
// one remote peer and the LAN multicast group. ProcSniffProxyFrame unwraps a peer's frame, handles
// the commands it knows and sends the frame on to the group; SniffProxyDataRevTask carries
// datagrams from the group back to that peer. Both directions share the atomic mode and peer
// address, which SniffProxyUpkeep clears once the peer falls silent. LanLoadDevMac must run before
// discovery replies can carry the real MAC.
std::atomic<uint32_t> gDevProxyMode{eDEV_NORMAL_MODE};
// Network byte order; 0 means that no peer holds the proxy.
std::atomic<uint32_t> gSniffAddr{0};
// Upkeep calls since the proxy peer was last heard.
std::atomic<uint32_t> gSniffProxyCnt{0};
uint8_t gDevMacAddr[6];

// 32 name + 96 description + 3 * 4 address, mask and gateway + 6 MAC = 146.
constexpr size_t kFindRspLen = 146;
// Two 16-byte login fields, then 12 bytes handed to SetIpAddr.
constexpr size_t kIpCfgPayloadLen = 44;
constexpr size_t kFieldLen = 16;
constexpr uint32_t kProxyEndSteps = 4;
constexpr size_t kRelayRxBuf = 512;
constexpr int kRejoinAfterMs = 30 * 1000;
const char* const kWebPasswdFile = "/etc/boa/www.passwd";

void put_be32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t reply_addr(const uint32_t* from)
{
    return from != nullptr ? *from : htonl(LAN_MCAST_GROUP);
}

void copy_text(uint8_t* dst, size_t cap, const char* src)
{
    // Zero-filled first so no stale bytes are sent; a text of cap bytes or more is cut and has no
    // terminator.
    memset(dst, 0, cap);
    if (src != nullptr) memcpy(dst, src, strnlen(src, cap));
}

// Equal length and bytes, compared without an early exit.
bool same_text(const std::string& a, const std::string& b)
{
    uint8_t diff = a.size() == b.size() ? 0 : 1;
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
    return diff == 0;
}

std::string field_text(const uint8_t* p)
{
    // A field filled to all 16 bytes has no NUL, so the scan is bounded.
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), kFieldLen));
}

}  // namespace

void LanLoadDevMac()
{
    GetDevLocalMacAddr(gDevMacAddr);
}

void ProcessDevAutoFind(const uint32_t* from)
{
    uint32_t ip = 0;
    uint32_t mask = 0;
    uint32_t gw = 0;
    // Without a complete network configuration no reply is sent at all.
    if (get_host_info(&ip, &mask) != 0 || get_gateway(&gw) != 0) return;
    uint8_t rsp[kFindRspLen] = {};
    {
        auto name = sys_cfg_get_dev_name();
        copy_text(rsp, 32, name.get());
    }
    {
        auto desc = sys_cfg_get_dev_desc();
        copy_text(rsp + 32, 96, desc.get());
    }
    put_be32(rsp + 128, ip);
    put_be32(rsp + 132, mask);
    put_be32(rsp + 136, gw);
    memcpy(rsp + 140, gDevMacAddr, sizeof gDevMacAddr);
    SendDataToPeer(reply_addr(from), LAN_REPLY_PORT, DEV_CMD_AUTO_FIND_RSP, rsp, sizeof rsp);
}

bool LanCheckWebLogin(const uint8_t* user16, const uint8_t* pass16)
{
    if (!same_text(field_text(user16), "admin")) return false;
    FILE* fp = fopen(board_path(kWebPasswdFile).c_str(), "r");
    if (fp == nullptr) return false;
    char line[128] = {0};
    const bool got = fgets(line, sizeof line, fp) != nullptr;
    fclose(fp);
    if (!got) return false;
    line[strcspn(line, "\n")] = '\0';
    const char* colon = strchr(line, ':');
    if (colon == nullptr) return false;
    // The stored hash also serves as crypt_r's setting, so the right password reproduces the same
    // string.
    const std::string hash = colon + 1;
    if (hash.size() < 2) return false;
    // crypt_data is large, so it lives on the heap; it must be zeroed before its first use.
    auto data = std::make_unique<crypt_data>();
    memset(data.get(), 0, sizeof *data);
    const std::string pass = field_text(pass16);
    const char* out = crypt_r(pass.c_str(), hash.c_str(), data.get());
    if (out == nullptr || out[0] == '*') return false;
    return same_text(out, hash);
}

void ProcessDevAutoIpCfg(const uint8_t* p_data, size_t len, const uint32_t* from)
{
    if (p_data == nullptr || len < LAN_FRAME_PAYLOAD_OFS + kIpCfgPayloadLen) return;
    // A frame for another device id is dropped without a reply.
    if (memcmp(p_data + LAN_FRAME_ID_OFS, central_ctrl_get_dev_id(), LAN_DEV_ID_LEN) != 0) return;
    const uint8_t* payload = p_data + LAN_FRAME_PAYLOAD_OFS;
    // SetIpAddr runs only after the login matches; its data starts at payload offset 32.
    const bool ok = LanCheckWebLogin(payload, payload + kFieldLen) && SetIpAddr(payload + 2 * kFieldLen) == 0;
    const uint8_t result = ok ? 0 : 1;
    SendDataToPeer(reply_addr(from), LAN_REPLY_PORT, DEV_CMD_AUTO_IP_CFG_RSP, &result, 1);
    // The result is sent before the reboot is requested, and a refused request never reboots.
    if (ok) LanRebootSoon();
}

void ProcSniffProxyFrame(const uint8_t* data, size_t len, uint32_t fromNet)
{
    // Address 0 marks a free proxy slot, so it cannot be accepted as a peer.
    if (fromNet == htonl(INADDR_ANY) || fromNet == htonl(INADDR_BROADCAST)) return;
    if (len < 7) return;
    // Big-endian inner length: bytes 0x01 0x2C give 300, so the datagram needs at least 307 bytes.
    const size_t inner = static_cast<size_t>(data[5]) << 8 | data[6];
    if (inner < LAN_FRAME_CMD_OFS + 1 || len < 7 + inner) return;
    uint32_t none = 0;
    // The exchange lets one sender claim the free slot. The address is stored before the mode
    // changes, so a relay that sees proxy mode finds a peer. Other senders' frames are still
    // handled and forwarded.
    if (gDevProxyMode.load() == eDEV_NORMAL_MODE && gSniffAddr.compare_exchange_strong(none, fromNet)) {
        gDevProxyMode.store(eDEV_PROXY_MODE);
        in_addr a{fromNet};
        printf("save sniffer_ip:%s\n", inet_ntoa(a));
    }
    // Only the slot's owner keeps the proxy alive; frames from others do not reset the count.
    if (fromNet == gSniffAddr.load()) gSniffProxyCnt.store(0);
    const uint8_t* frame = data + 7;
    switch (frame[LAN_FRAME_CMD_OFS]) {
    case DEV_CMD_AUTO_FIND:
        ProcessDevAutoFind(&fromNet);
        break;
    case DEV_CMD_AUTO_IP_CFG:
        ProcessDevAutoIpCfg(frame, inner, &fromNet);
        break;
    default:
        break;
    }
    SendProxyDataToPeer(frame, inner, htonl(LAN_MCAST_GROUP), LAN_ANNOUNCE_PORT);
}

void SniffProxyUpkeep()
{
    // fetch_add returns the old count, so calls one to three after a reset return here and the
    // fourth ends the proxy.
    if (gSniffProxyCnt.fetch_add(1) + 1 < kProxyEndSteps) return;
    if (gDevProxyMode.load() == eDEV_PROXY_MODE) {
        gDevProxyMode.store(eDEV_NORMAL_MODE);
        gSniffAddr.store(0);
        printf("proxy timeout, reset sniffer_ip\n");
    }
    gSniffProxyCnt.store(0);
}

eDevModeType GetDevProxyMode()
{
    return static_cast<eDevModeType>(gDevProxyMode.load());
}

uint32_t GetSniffAddr()
{
    return gSniffAddr.load();
}

void ProcSniffRelayDatagram(const uint8_t* data, size_t len)
{
    // Outside proxy mode there is no peer to relay to; datagrams over 255 bytes are dropped, not
    // cut.
    if (len < 1 || len > 255 || gDevProxyMode.load() != eDEV_PROXY_MODE) return;
    SendProxyDataToPeer(data, len, gSniffAddr.load(), LAN_REPLY_PORT);
}

void* SniffProxyDataRevTask(void*)
{
    static uint8_t buf[kRelayRxBuf];
    for (;;) {
        // Also spaces out the retries when the socket cannot be created.
        VosSleep(1000);
        int fd = CreateMulticastSock(LAN_MCAST_GROUP, LAN_REPLY_PORT, 0);
        if (fd < 0) continue;
        for (;;) {
            const int ready = LanWaitReadable(fd, kRejoinAfterMs);
            // A quiet period leaves the inner loop, so the group is left and joined again on a new
            // socket; a negative result just waits again.
            if (ready == 0) break;
            if (ready < 0) continue;
            ssize_t n = recv(fd, buf, kRelayRxBuf - 1, 0);
            if (n > 0) ProcSniffRelayDatagram(buf, static_cast<size_t>(n));
        }
        DestoryMulticastSock(fd, LAN_MCAST_GROUP);
    }
    return nullptr;
}
