// The power-off notice, the linked PC's heartbeat and the forwarders to the
// publishers.
#include "app/cnt_ctrl_app/lan/srv_reports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/lan/lan_frame.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/state_links.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"

namespace {

// Heartbeat rounds since the last valid answer. Atomic because the timer counts it up while the
// command handling sets it back to 0.
std::atomic<uint32_t> linkPc_timeout{0};
// Compared with the count before the increment: after an answer the rounds see 0, 1, 2 and so on,
// so the seventh round without one finds 6 and takes the PC offline.
constexpr uint32_t kLinkPcMissedMax = 6;
constexpr size_t kHeartbeatLen = 8;

}  // namespace

void SendPowerOffCmd()
{
    static std::once_flag once;
    static int send_socket = -1;
    // One socket serves the whole process. The attempt is made once; if it fails, this and later
    // calls send nothing.
    std::call_once(once, [] {
        send_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (send_socket < 0) return;
        const int loop = 0;
        setsockopt(send_socket, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    });
    if (send_socket < 0) return;
    uint8_t frame[LAN_FRAME_OVERHEAD];
    const size_t len = LanBuildFrame(CNT_CMD_POWER_OFF, nullptr, 0, frame);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(LAN_MCAST_GROUP);
    to.sin_port = htons(LAN_REPLY_PORT);
    sendto(send_socket, frame, len, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void SendInfoTolinkagePc(int cmd)
{
    uint32_t addr = 0;
    {
        auto cfg = sys_cfg_get_pc_linkage_cfg();
        if (!cfg || cfg->linkage == 0 || cfg->ip[0] == '\0') return;
        char text[sizeof cfg->ip + 1] = {0};
        memcpy(text, cfg->ip, sizeof cfg->ip);
        in_addr a{};
        if (inet_pton(AF_INET, text, &a) != 1) return;
        addr = a.s_addr;
    }
    const uint32_t magic = sys_state_get_magic_id();
    // The magic ID goes low byte first, then three zeros and the command. ID 0x12345678 with
    // command 2 is sent as 78 56 34 12 00 00 00 02.
    uint8_t hb[kHeartbeatLen] = {static_cast<uint8_t>(magic),
                                 static_cast<uint8_t>(magic >> 8),
                                 static_cast<uint8_t>(magic >> 16),
                                 static_cast<uint8_t>(magic >> 24),
                                 0,
                                 0,
                                 0,
                                 static_cast<uint8_t>(cmd)};
    SendDataToPeer(addr, LAN_REPORT_PORT, LINK_PC_CMD_HEARTBEAT, hb, sizeof hb);
}

void LinkagePcHbTimerProc()
{
    if (sys_cfg_is_ext_pc_linked() == 0) return;
    // Command 2 tells the PC that system power is off, 0 goes out otherwise.
    SendInfoTolinkagePc(sys_state_get_sys_power() == eOS_FALSE ? 2 : 0);
    if (linkPc_timeout.fetch_add(1) >= kLinkPcMissedMax) {
        // The returned value is taken as the state before the call, so the offline message is
        // posted on the change and not on each later round.
        if (SetLinkPcOnLine(eOS_FALSE) == eOS_TRUE) {
            SendCtrlMsg(eSVC_MSG_TYPE_LINK_PC_OFFLINE, nullptr, 0);
        }
    }
}

void ProcLinkPcHeartbeatAnswer(const uint8_t* payload)
{
    const uint32_t magic = static_cast<uint32_t>(payload[0]) | static_cast<uint32_t>(payload[1]) << 8 |
                           static_cast<uint32_t>(payload[2]) << 16 | static_cast<uint32_t>(payload[3]) << 24;
    // An answer with another ID is ignored and leaves the missed count running. The bytes are put
    // together low byte first, the same order in which the heartbeat sends them.
    if (magic != sys_state_get_magic_id()) return;
    linkPc_timeout.store(0);
    if (SetLinkPcOnLine(eOS_TRUE) == eOS_FALSE) {
        SendCtrlMsg(eSVC_MSG_TYPE_LINK_PC_ONLINE, nullptr, 0);
    }
}

void SendStatusUpdate() {}

void SendKeeAlive() {}

void SendIcIdAuthReq(const uint8_t* p_data, uint8_t data_len, uint8_t type)
{
    // The publisher takes the type first and the data last, the reverse of this function's order.
    up::PubDevIcAuthReq(type, data_len, p_data);
}

void CntReportIpTalkReq(uint8_t reqCmd)
{
    up::PubDevIpTalkReqToServer(reqCmd);
}
