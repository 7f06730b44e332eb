// The IP intercom's inputs: datagrams of the peer and of a stranger through
// the receive step, and the panel's audio frames in every call state. Checks:
// only a peer datagram of at least 48 bytes reaches the speaker, as its bytes
// 16..47; a working call sends each panel frame to the peer as one 48-byte
// datagram (the header, then the frame's first 32 bytes); the prompts reach
// the panel as 32-byte frames. Input: records [kind][length][bytes]; kind
// bits 0-1 the case, bits 2-4 the call state and the alarms of a panel frame
// outside a call. Runs in a network namespace of its own with loopback up:
// the box is 127.0.0.1, the peer 127.0.0.2, the stranger 127.0.0.3.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/cnt_ctrl_app/lan/ip_talk.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint16_t kRcvPort = 40000;   // the box hears the peer here
constexpr uint16_t kSendPort = 40001;  // and sends to the peer here
constexpr uint32_t kPeer = 0x7F000002;

std::vector<std::vector<uint8_t>> g_toPanel;
int g_peerIn = -1;    // the peer's socket on kSendPort
int g_peerOut = -1;   // the peer's sending socket
int g_stranger = -1;  // another host's sending socket

int bound(uint32_t host, uint16_t port)
{
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(host);
    a.sin_port = htons(port);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    return s;
}

void send_to_box(int from, const uint8_t* p, size_t n)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(kRcvPort);
    if (sendto(from, p, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != static_cast<ssize_t>(n)) std::abort();
}

// What the peer got, waiting a little for one datagram when one is due.
std::vector<std::vector<uint8_t>> peer_got(bool due)
{
    std::vector<std::vector<uint8_t>> got;
    pollfd p{g_peerIn, POLLIN, 0};
    if (due && poll(&p, 1, 1000) != 1) return got;
    uint8_t buf[2048];
    for (ssize_t n; (n = recv(g_peerIn, buf, sizeof buf, MSG_DONTWAIT)) >= 0;) got.emplace_back(buf, buf + n);
    return got;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_own_network("ip_talk");
    fuzz_board_root();
    fuzz_write_device_id();
    central_ctrl_init_sys_state();
    // Prompt files of known bytes: the ring tone counts up.
    std::vector<uint8_t> ring(128);
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<uint8_t>(i);
    fuzz_write_file("/opt/smp86xx/ip_ring.celt", ring.data(), ring.size());
    LoadIpTalkPromptFiles();
    LanHooks h = {};
    h.CntCtrlSendIpTalkDataToPanel = [](const uint8_t* p, uint32_t n) { g_toPanel.emplace_back(p, p + n); };
    lan_set_hooks(h);
    g_peerIn = bound(kPeer, kSendPort);
    g_peerOut = bound(kPeer, 0);
    g_stranger = bound(0x7F000003, 0);
    sys_state_set_cnt_ip_talk_ip(kPeer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    while (in.left() > 0) {
        const uint8_t kind = in.byte();
        const uint8_t lenLo = in.byte();
        // Panel frames reach 984 bytes and past: the length's high bits come
        // from the kind for them.
        const size_t want = (kind & 3) >= 2 ? lenLo | static_cast<size_t>(kind >> 5) << 8 : lenLo;
        size_t got = 0;
        const uint8_t* bytes = in.take(want, &got);
        g_toPanel.clear();
        switch (kind & 3) {
        case 0:
        case 1: {
            // A datagram of the peer, or of a stranger, while talking.
            sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_WORKING);
            sys_state_set_cnt_ip_talk_port(kRcvPort);
            static bool opened = false;
            if (!opened) IpTalkRcvStep();  // the socket (waits once)
            opened = true;
            const bool peer = (kind & 3) == 0;
            send_to_box(peer ? g_peerOut : g_stranger, bytes, got);
            IpTalkRcvStep();
            const bool heard = peer && got >= IP_TALK_DATAGRAM_LEN;
            if (g_toPanel.size() != (heard ? 1u : 0u)) std::abort();
            if (heard && (g_toPanel[0].size() != IP_TALK_FRAME_LEN ||
                          memcmp(g_toPanel[0].data(), bytes + IP_TALK_HEADER_LEN, IP_TALK_FRAME_LEN) != 0)) {
                std::abort();
            }
            break;
        }
        case 2: {
            // A panel frame while talking or listening.
            sys_state_set_cnt_ip_talk_st((kind & 4) != 0 ? eCNT_IP_TALK_ST_LISTENER : eCNT_IP_TALK_ST_WORKING);
            sys_state_set_cnt_ip_talk_port(kSendPort);
            SendIpTalkDataToPeer(got != 0 ? bytes : reinterpret_cast<const uint8_t*>(""), static_cast<uint32_t>(got));
            const bool sent = got <= 984;
            const auto d = peer_got(sent);
            if (d.size() != (sent ? 1u : 0u) || !g_toPanel.empty()) std::abort();
            if (sent) {
                const uint8_t head[8] = {10, 8, 6, 1, 1, 0, static_cast<uint8_t>(got), static_cast<uint8_t>(got >> 8)};
                const size_t n = got < IP_TALK_FRAME_LEN ? got : IP_TALK_FRAME_LEN;
                if (d[0].size() != IP_TALK_DATAGRAM_LEN || memcmp(d[0].data(), head, sizeof head) != 0 ||
                    memcmp(d[0].data() + IP_TALK_HEADER_LEN, bytes, n) != 0) {
                    std::abort();
                }
            }
            break;
        }
        default: {
            // A panel frame outside a call: a prompt frame, or nothing.
            static const cntIpTalkStatus kStates[] = {eCNT_IP_TALK_ST_IDLE, eCNT_IP_TALK_ST_CALL_ON_REQ,
                                                      eCNT_IP_TALK_ST_CALL_OFF_REQ, eCNT_IP_TALK_ST_IDLE};
            sys_state_set_cnt_ip_talk_st(kStates[(kind >> 2) & 3]);
            sys_state_set_mic_alarm_act_flag((kind >> 4) & 1);
            sys_state_set_class_over_alarm_act_flag((kind >> 5) & 1);
            SendIpTalkDataToPeer(got != 0 ? bytes : reinterpret_cast<const uint8_t*>(""), static_cast<uint32_t>(got));
            if (g_toPanel.size() > 1 || !peer_got(false).empty()) std::abort();
            for (const auto& f : g_toPanel) {
                if (f.size() != IP_TALK_FRAME_LEN) std::abort();
            }
            break;
        }
        }
    }
    return 0;
}
