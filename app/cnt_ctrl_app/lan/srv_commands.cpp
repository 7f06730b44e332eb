// Commands of the server and of the linked PC on port 8205.
#include "app/cnt_ctrl_app/lan/srv_commands.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/cnt_ctrl_app/lan/lan_frame.h"
#include "app/cnt_ctrl_app/lan/lan_report_json.h"
#include "app/cnt_ctrl_app/lan/lan_socket.h"
#include "app/cnt_ctrl_app/lan/srv_reports.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/pc_link_addr.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/records/record_file.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"
#include "platform/vos/vos.h"

namespace {

// Larger than any UDP datagram over IPv4 can be (65507 bytes of data), so a command is not cut on
// receipt.
constexpr size_t kCmdRxBuf = 65536;
constexpr size_t kRecCfgLen = sizeof(cnt_rec_dev_cfg);
constexpr uint32_t kIcListMaxCount = 15000;
constexpr size_t kInfoReplyLen = 328;
constexpr size_t kInfoMapSent = 320;
constexpr size_t kCommCfgMax = 1500;
std::atomic<uint32_t> gRebootDelayMs{1000};

uint32_t get_be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

void put_be32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The signed shift copies the top bit, so the test asks that every set bit has a set bit above it.
// 0xFFFFFF00 shifts to 0xFFFFFF80 and the AND gives the mask back. 0xFF00FF00 shifts to
// 0xFF807F80, the AND gives 0xFF007F00, and the mask is refused. A mask of 0 passes.
bool mask_contiguous(uint32_t mask)
{
    const uint32_t shifted = static_cast<uint32_t>(static_cast<int32_t>(mask) >> 1);
    return (mask & shifted) == mask;
}

// Addresses a box cannot take: multicast, loopback, broadcast.
bool host_addr_usable(uint32_t ip, uint32_t mask)
{
    if ((ip >> 28) == 0xE || (ip >> 24) == 127 || ip == 0xFFFFFFFFu) return false;
    if (mask != 0 && mask < 0xFFFFFFFEu && (ip | mask) == 0xFFFFFFFFu) return false;
    return true;
}

// Link-PC report: the sender becomes the PC-link address.
void proc_link_pc_report(uint32_t fromNet)
{
    in_addr a{fromNet};
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &a, text, sizeof text);
    if (sys_cfg_set_pc_linkage_ip(text)) printf("link pc ip changed: %s\n", text);
}

// Linked PC's address in network order, or 0 when the stored text is not an IPv4 address. The
// local copy has one byte more than the field, so it ends in a null even if the field is full.
uint32_t pc_link_addr()
{
    auto cfg = sys_cfg_get_pc_linkage_cfg();
    char text[sizeof cfg->ip + 1] = {0};
    memcpy(text, cfg->ip, sizeof cfg->ip);
    in_addr a{};
    return inet_pton(AF_INET, text, &a) == 1 ? a.s_addr : 0;
}

void proc_ic_list(const uint8_t* payload, size_t payloadLen, size_t datagramLen)
{
    if (payloadLen < 4) return;
    const uint32_t count = std::min(get_be32(payload), kIcListMaxCount);
    // The list is a 4-byte count followed by 4 bytes per entry, so three entries need 16 bytes. A
    // list shorter than its count is dropped whole.
    if (4 + static_cast<uint64_t>(count) * 4 > payloadLen) {
        printf("\nCMD:SERVER_CMD_IC_DATA_INFO  fail, recNum:%u, len:%zu", count, datagramLen);
        return;
    }
    printf("\nCMD:SERVER_CMD_IC_DATA_INFO  ok, recNum:%u, len:%zu", count, datagramLen);
    SendCtrlMsg(eSVC_MSG_TYPE_IC_DATA_FROM_SERVER, payload, static_cast<uint32_t>(payloadLen + 2));
}

}  // namespace

int SetIpAddr(const uint8_t* p_data)
{
    if (p_data == nullptr) return -1;
    const uint32_t ip = get_be32(p_data);
    const uint32_t mask = get_be32(p_data + 4);
    const uint32_t gw = get_be32(p_data + 8);
    // Address 0 is accepted only with mask and gateway also 0. Any other address has to pass the
    // checks below.
    if (ip == 0) {
        if (mask != 0 || gw != 0) return -1;
    } else {
        if (!mask_contiguous(mask) || !host_addr_usable(ip, mask)) return -1;
        if (((gw ^ ip) & mask) != 0) return -1;
    }
    uint32_t server = 0;
    // The stored record holds four 32-bit values, with the server address at byte 12. The command
    // does not carry it, so it is read back and written again with the new values; a failed or
    // short read gives 0.
    if (record_file_read(REC_PATH_NET, &server, sizeof server, 12) != static_cast<long>(sizeof server)) server = 0;
    const net_param rec = {ip, mask, gw, server};
    set_net_param_cfg(&rec);
    return 0;
}

void LanSetRebootDelayMs(uint32_t ms)
{
    gRebootDelayMs.store(ms);
}

// Sleeps in the calling task, so after an accepted address the command task handles nothing more
// before the reboot.
void LanRebootSoon()
{
    VosSleep(gRebootDelayMs.load());
    sys_action_reboot();
}

// Reads four bytes without a length check; the caller must have made sure they are there.
void ProcSrvGetCntInfo(const uint8_t* p_data)
{
    if (get_be32(p_data) == SRV_GET_INFO_TYPE_RF_MAP) {
        uint8_t map[LAN_RF_NAME_MAP_LEN] = {};
        RetSrvGetDevNameMapping(map);
        uint8_t reply[kInfoReplyLen] = {};
        // Reply layout: type at byte 0, map length at 4, map from 8 on, which makes 8 + 320 = 328
        // bytes.
        put_be32(reply, CNT_RET_INFO_TYPE_RF_MAP);
        put_be32(reply + 4, kInfoMapSent);
        memcpy(reply + 8, map, kInfoMapSent);
        SendDataToServer(SERVER_CMD_GET_INFO_CMD, reply, sizeof reply);
    }
    printf("\nCMD:SERVER_CMD_GET_INFO_CMD");
}

void ReportRecCfgToServer(uint32_t ia)
{
    if (ia == 0 || sys_state_get_local_ip() == 0) {
        printf("SendDataToPeer: Peer IP is invalid\n");
        return;
    }
    // Static and shared between calls, so two tasks must not run this at the same time.
    static uint8_t report[2048];
    {
        auto cfg = sys_cfg_get_third_rec_cfg();
        // The inner block gives up the configuration handle before anything is sent.
        memcpy(report, cfg.get(), kRecCfgLen);
    }
    SendDataToPeer(ia, LAN_REPORT_PORT, SERVER_CMD_GET_REC_CFG, report, kRecCfgLen);
}

// Copies the names first, so the configuration handle is gone before the JSON is built. Nothing is
// sent unless the generator returns 0, and its result is passed on to the caller.
int ReportCommCfgForAirModelToServer()
{
    tRfAirModelCfg cfg;
    {
        auto g = sys_cfg_get_air_model_name_cfg();
        cfg = *g;
    }
    char buf[2000] = {0};
    // Goes in as the size limit, well inside buf, and comes back as the length made; the last
    // counted byte is not sent.
    uint16_t len = kCommCfgMax;
    int rc = GenCommCfgForAirModelCfg(cfg, buf, &len);
    if (rc == 0) SendDataToServer(CNT_CMD_COMM_CFG_REPORT, reinterpret_cast<uint8_t*>(buf), len - 1u);
    return rc;
}

// Works like the air-model report, with the external recorder's settings as the source and the
// same command number.
int ReportCommCfgForRecToServer()
{
    cnt_rec_dev_cfg cfg;
    {
        auto g = sys_cfg_get_third_rec_cfg();
        cfg = *g;
    }
    char buf[2000] = {0};
    uint16_t len = kCommCfgMax;
    int rc = GenCommCfgForThirdRecCfg(cfg, buf, &len);
    if (rc == 0) SendDataToServer(CNT_CMD_COMM_CFG_REPORT, reinterpret_cast<uint8_t*>(buf), len - 1u);
    return rc;
}

void ProcCtrlCmdDatagram(const uint8_t* data, size_t len, uint32_t fromNet)
{
    const uint16_t n = ValidateData(data, len);
    // Bytes 0 to 11 are the least a frame can have without payload; a shorter valid length ends
    // here, which also keeps the subtraction below from wrapping.
    if (n < 12) return;
    const uint8_t cmd = data[LAN_FRAME_CMD_OFS];
    const uint8_t* id = data + LAN_FRAME_ID_OFS;
    const uint8_t* payload = data + LAN_FRAME_PAYLOAD_OFS;
    const size_t payloadLen = n - 12u;
    // Handled ahead of the device ID check, because this report carries an ID of all zeros and
    // would fail it.
    if (cmd == LINK_PC_CMD_REPORT) {
        static const uint8_t zeros[LAN_DEV_ID_LEN] = {};
        if (memcmp(id, zeros, LAN_DEV_ID_LEN) == 0) proc_link_pc_report(fromNet);
        return;
    }
    if (memcmp(id, central_ctrl_get_dev_id(), LAN_DEV_ID_LEN) != 0) return;
    // The test for 0 matters while no server is known: the stored address is then 0 and must not
    // count as a match.
    const bool fromServer = fromNet != 0 && fromNet == GetLanServerIp();
    switch (cmd) {
    case SERVER_CMD_SET_IP:
        if (!fromServer || payloadLen < 12) return;
        // Reboots only after the new address was stored; a refused one changes nothing.
        if (SetIpAddr(payload) == 0) LanRebootSoon();
        break;
    case SERVER_CMD_SET_REC_CFG:
        if (!fromServer || payloadLen < kRecCfgLen) return;
        // Posts exactly one record, so payload bytes beyond it are ignored.
        SendCtrlMsg(eSVC_MSG_TYPE_SET_THRD_REC_CFG, payload, kRecCfgLen);
        break;
    case SERVER_CMD_GET_REC_CFG:
        ReportRecCfgToServer(fromNet);
        break;
    case SERVER_CMD_IC_DATA_INFO:
        if (!fromServer) return;
        proc_ic_list(payload, payloadLen, len);
        break;
    case SERVER_CMD_GET_INFO_CMD:
        if (payloadLen < 4) return;
        ProcSrvGetCntInfo(payload);
        break;
    case SERVER_CMD_SET_INFO_CMD:
        if (n >= 15) printf("\nCMD:SERVER_CMD_SET_INFO_CMD");
        break;
    case LINK_PC_CMD_HEARTBEAT:
        // The answer must come from the configured PC address, and ProcLinkPcHeartbeatAnswer reads
        // four bytes without checking.
        if (payloadLen < 4 || fromNet != pc_link_addr()) return;
        ProcLinkPcHeartbeatAnswer(payload);
        break;
    default:
        break;
    }
}

void* CtrlCmdRevTask(void*)
{
    // On the heap, which keeps 64 KB off the task's stack; it is reused for every datagram and
    // across socket reopenings.
    auto buf = std::make_unique<uint8_t[]>(kCmdRxBuf);
    for (;;) {
        int fd = -1;
        for (;;) {
            fd = CreateFixedUdpSockOn(INADDR_ANY, LAN_CMD_PORT);
            VosSleep(1000);
            if (fd > 0) break;
        }
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            ssize_t n = recvfrom(fd, buf.get(), kCmdRxBuf - 1, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0) {
                PrintErrorLine("received server command error\n");
                close(fd);
                // Leaves the receive loop; the outer loop then binds a new socket, trying about
                // once a second.
                break;
            }
            ProcCtrlCmdDatagram(buf.get(), static_cast<size_t>(n), from.sin_addr.s_addr);
        }
    }
    return nullptr;
}
