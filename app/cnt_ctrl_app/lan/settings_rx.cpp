/*
 * Turns each settings datagram into one action chosen by its first byte, which indexes a table of
 * rules. The task owns the socket: it receives, hands the bytes to ProcessCgiInfo and opens the
 * socket again after a receive error. ProcessCgiInfo checks type and length, then posts the record
 * to the manager, stores a projector record or passes on the VLAN table, and last pauses and
 * publishes if the rule asks for it. The pause runs in the receiving task, so it holds up the next
 * datagram.
 */
#include "app/cnt_ctrl_app/lan/settings_rx.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/lan_socket.h"
#include "app/cnt_ctrl_app/lan/vlan_cfg.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/records/records.h"
#include "lib/sys_services/sys_services.h"
#include "platform/vos/vos.h"

namespace {

enum eCgiAct {
    CGI_ACT_NONE,   // ignored
    CGI_ACT_MSG,    // manager message
    CGI_ACT_HDBT,   // stored as the HDBaseT projector
    CGI_ACT_FIRST,  // stored as the first projector
    CGI_ACT_VLAN,   // VLAN table to the panel
};

// How one datagram type is handled. For CGI_ACT_MSG, minLen is also the number of bytes posted;
// msgType is used by that action alone.
struct tCgiTypeRule {
    uint32_t minLen;  // record bytes needed after the type byte
    eCgiAct act;
    uint16_t msgType;
    uint8_t pause;  // seconds after the action
    bool publish;   // publish the configuration after the pause
};

// The web VLAN table: 24 bytes, then 6 per entry.
constexpr uint32_t WEB_VLAN_MIN_LEN = 24;

// The type byte is the index, so the order of the rows is part of the protocol: type 4 picks the
// VLAN row, type 11 the first projector.
constexpr tCgiTypeRule kRules[] = {
    {sizeof(central_ctrl_cfg), CGI_ACT_MSG, eSVC_MSG_TYPE_SET_SYS_CFG, 0, false},
    {sizeof(pclink_cfg), CGI_ACT_MSG, eSVC_MSG_TYPE_LINK_PC_CFG, 1, true},
    {0, CGI_ACT_NONE, 0, 0, false},
    {sizeof(cnt_projector_cfg), CGI_ACT_HDBT, 0, 0, false},
    {WEB_VLAN_MIN_LEN, CGI_ACT_VLAN, 0, 2, true},
    {sizeof(cnt_sys_adv_cfg), CGI_ACT_MSG, eSVC_MSG_TYPE_SET_SYS_ADV_CFG, 0, false},
    {sizeof(cnt_rec_dev_cfg), CGI_ACT_MSG, eSVC_MSG_TYPE_SET_THRD_REC_CFG, 2, true},
    {sizeof(cnt_smart_class_cfg), CGI_ACT_MSG, eSVC_MSG_TYPE_CLASS_TYPE_CFG, 2, true},
    {sizeof(envpara_table_cfg_Typedef), CGI_ACT_MSG, eSVC_MSG_TYPE_SET_ENV_PARA_CFG, 2, false},
    {sizeof(huaWeiScreenCfgInfo_t), CGI_ACT_MSG, eSVC_MSG_TYPE_SET_HUAWEI_SCR_CFG, 2, false},
    {sizeof(cnt_power_interface_cfg), CGI_ACT_MSG, eSVC_MSG_TYPE_POWER_INTERFACE_CFG, 0, false},
    {sizeof(cnt_projector_cfg), CGI_ACT_FIRST, 0, 0, false},
    {sizeof(cnt_rf_link_cfg), CGI_ACT_MSG, eSVC_MSG_TYPE_SET_RF_LINK_CFG, 0, false},
    {sizeof(third_aud_dev_cfg), CGI_ACT_MSG, eSVC_MSG_TYPE_SET_THIRD_AUE_DEV_CFG, 0, false},
    {sizeof(cnt_5g_mic_cfg), CGI_ACT_MSG, eSVC_MSG_TYPE_SET_5G_MIC_CFG, 0, false},
};
// Catches a missing or extra row, but not two rows that changed places.
static_assert(sizeof kRules / sizeof kRules[0] == CNT_CGI_MSG_TYPE_SET_5G_MIC_CFG + 1, "one rule per datagram type");
static_assert(sizeof(cnt_rec_dev_cfg) + 1 == CNT_CGI_MSG_MAX_LEN, "the largest record fills the buffer");

void sleep_seconds(unsigned seconds)
{
    sleep(seconds);
}

void (*g_pause)(unsigned) = sleep_seconds;

tVosTid CntCgiRcvTaskId = 0;

constexpr uint32_t CGI_TASK_STACK = 4096;

// Copies the record out because it starts one byte into the datagram, where a struct pointer could
// be misaligned.
cnt_projector_cfg projector_record(const uint8_t* rec)
{
    cnt_projector_cfg cfg;
    memcpy(&cfg, rec, sizeof cfg);
    return cfg;
}

}  // namespace

void settings_rx_set_pause(void (*pause)(unsigned seconds))
{
    g_pause = pause != nullptr ? pause : sleep_seconds;
}

eCgiInfoResult ProcessCgiInfo(const uint8_t* p_data, uint32_t data_len)
{
    if (p_data == nullptr || data_len == 0) return eCGI_INFO_DROPPED;
    const uint8_t type = p_data[0];
    if (type >= sizeof kRules / sizeof kRules[0]) return eCGI_INFO_DROPPED;
    const tCgiTypeRule& rule = kRules[type];
    // Comes before the length checks, so an ignored type gives eCGI_INFO_IGNORED at any length.
    if (rule.act == CGI_ACT_NONE) return eCGI_INFO_IGNORED;
    const uint32_t recLen = data_len - 1;
    // data_len can exceed the bytes really held in the task's buffer, since MSG_TRUNC reports the
    // full datagram length. This test must therefore stay ahead of every read of the record.
    if (data_len > CNT_CGI_MSG_MAX_LEN) {
        PrintErrorLine("cgi msg type %u: %u bytes, at most %u\n", static_cast<unsigned>(type),
                       static_cast<unsigned>(recLen), static_cast<unsigned>(CNT_CGI_MSG_MAX_LEN - 1));
        return eCGI_INFO_DROPPED;
    }
    if (recLen < rule.minLen) {
        PrintErrorLine("cgi msg type %u: %u bytes, needs %u\n", static_cast<unsigned>(type),
                       static_cast<unsigned>(recLen), static_cast<unsigned>(rule.minLen));
        return eCGI_INFO_DROPPED;
    }
    const uint8_t* rec = p_data + 1;
    eCgiInfoResult res = eCGI_INFO_STORED;
    switch (rule.act) {
    case CGI_ACT_MSG:
        // Posts exactly the record's size; extra bytes at the end of the datagram are left out.
        res = SendCtrlMsg(rule.msgType, rec, rule.minLen) == 0 ? eCGI_INFO_POSTED : eCGI_INFO_LOST;
        break;
    case CGI_ACT_HDBT: {
        const cnt_projector_cfg cfg = projector_record(rec);
        save_hdbt_prj_cfg(&cfg);
        break;
    }
    case CGI_ACT_FIRST: {
        const cnt_projector_cfg cfg = projector_record(rec);
        save_first_prj_cfg(&cfg);
        break;
    }
    case CGI_ACT_VLAN:
        // Gets the whole received length instead of minLen, because the table grows with its
        // entries: two entries make 24 + 2 * 6 = 36 bytes.
        ProcWebVlanCfg(rec, recLen);
        break;
    case CGI_ACT_NONE:
        break;
    }
    // The pause comes before publishing and both follow the rule alone, also when the post failed
    // and the result is eCGI_INFO_LOST.
    if (rule.pause != 0) g_pause(rule.pause);
    if (rule.publish) up::PubDeviceCfgToServer(0);
    return res;
}

int CreateCgiUdpSock(uint16_t port)
{
    return CreateFixedUdpSockOn(INADDR_LOOPBACK, port);
}

namespace {

int open_cgi_sock()
{
    for (;;) {
        const int fd = CreateCgiUdpSock(CNT_CGI_MSG_PORT);
        sleep(1);
        if (fd > 0) return fd;
        if (fd == 0) close(fd);
    }
}

}  // namespace

void* CntCgiInfoRcvTask(void* argP)
{
    (void)argP;
    // Static, which keeps the buffer off the 4096-byte task stack but allows only one running
    // instance of this task.
    static uint8_t buf[CNT_CGI_MSG_MAX_LEN];
    int fd = open_cgi_sock();
    for (;;) {
        // MSG_TRUNC: the datagram's real length, so an oversized one is seen
        // (and dropped) rather than taken cut to the buffer.
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_TRUNC);
        if (n < 0) {
            PrintErrorLine("received cgi socket error\n");
            close(fd);
            fd = open_cgi_sock();
            continue;
        }
        // An empty datagram also gets here with n = 0 and is dropped by the length test in
        // ProcessCgiInfo.
        ProcessCgiInfo(buf, static_cast<uint32_t>(n));
    }
    return nullptr;
}

int StartCntCgiInfoRcvTask()
{
    if (VosNewTask(CntCgiInfoRcvTask, nullptr, eOD_PRIO_MEDIUM, CGI_TASK_STACK, &CntCgiRcvTaskId) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start PlayerCgiInfoRcvTask fail! \r");
        return -1;
    }
    return 0;
}
