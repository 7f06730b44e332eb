// Start of the LAN module: the server address mode, the box's address and
// MAC, and the LAN tasks.
#include <arpa/inet.h>

#include <cstdio>

#include "app/cnt_ctrl_app/lan/cnt_lan.h"
#include "app/cnt_ctrl_app/lan/dev_discovery.h"
#include "app/cnt_ctrl_app/lan/ip_talk.h"
#include "app/cnt_ctrl_app/lan/lan_frame.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/ntp_client.h"
#include "app/cnt_ctrl_app/lan/p2p_channel.h"
#include "app/cnt_ctrl_app/lan/settings_rx.h"
#include "app/cnt_ctrl_app/lan/srv_announce.h"
#include "app/cnt_ctrl_app/lan/srv_commands.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/records/record_file.h"
#include "lib/records/records.h"
#include "lib/sys_services/sys_services.h"
#include "platform/vos/vos.h"

namespace {

constexpr uint32_t kLanTaskStack = 4096;

struct LanTask {
    tOdTaskEntry entry;
    const char* failText;
};

// The server word of the network settings: fixed mode for an address, search
// mode for 0, -1 or an unreadable file.
void load_server_mode()
{
    uint32_t word = 0;
    const bool read = record_file_read(REC_PATH_NET, &word, sizeof word, 12) == static_cast<long>(sizeof word);
    // A short read counts as unreadable, so the word is used only when all four bytes arrived.
    // This path clears the address in both places and sends no MQTT start command.
    if (!read || word == 0 || word == 0xFFFFFFFFu) {
        SetSrvSearchMode(0);
        SetLanServerIp(0);
        sys_state_set_server_ip(0);
        return;
    }
    SetSrvSearchMode(1);
    SetLanServerIp(htonl(word));
    sys_state_set_server_ip(word);
    up::SendMqttStartCmdToMqttModule(0, word, LAN_MQTT_PORT);
}

}  // namespace

// Settings come before tasks: the server mode, its address and the MAC are loaded before the first
// task that may use them starts.
int CtrlNetIfModuleInit()
{
    if (LanFollowLocalIp()) up::CntCtrlSendCntLocalInfoCmd();
    load_server_mode();
    LanLoadDevMac();
    static const LanTask tasks[] = {
        {CtrlAnnounceRevTask, "Start CtrlAnnounceRevTask fail! \r"},
        {CtrlCmdRevTask, "Start CtrlCmdRevTask fail! \r"},
        {DevP2PConnRevTask, "Start P2PRevTask fail! \r"},
        {CntCgiInfoRcvTask, "Start PlayerCgiInfoRcvTask fail! \r"},
        {CntIpTalkRcvTask, "Start IpTalk Task fail! \r"},
        {ProcNtpClientTask, "Start ProcNtpClientTask Task fail! \r"},
        {SniffProxyDataRevTask, "Start SniffProxyDataRevTask fail! \r"},
    };
    // A task that cannot be started is printed and the loop goes on, so one failure does not keep
    // the later ones from starting. The caller gets 0 either way.
    for (const auto& t : tasks) {
        tVosTid tid{};
        if (VosNewTask(t.entry, nullptr, eOD_PRIO_MEDIUM, kLanTaskStack, &tid) != eOD_RET_SUCCESS) {
            PrintErrorLine("%s", t.failText);
        }
    }
    return 0;
}
