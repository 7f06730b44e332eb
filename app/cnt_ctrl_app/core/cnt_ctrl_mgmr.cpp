// The manager module: its queue and task, the card-reader threads and the
// multi-screen thread.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/core/mgmr_ic_reader.h"
#include "app/cnt_ctrl_app/core/mgmr_startup.h"
#include "app/cnt_ctrl_app/devices/panel_ic_reader.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/server/face_ai_queue.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

constexpr uint32_t MGMR_QUEUE_COUNT = 400;
constexpr uint32_t MGMR_QUEUE_FLAGS = 8;
constexpr uint32_t MGMR_STACK_SIZE = 4096;
constexpr uint32_t IC_READ_CHUNK = 30;
constexpr int PANEL_IC_BUF_LEN = 31;
constexpr uint32_t PANEL_IC_ID_LEN = 10;
constexpr uint16_t FACE_AI_MSG_TICK = 3;

bool system_ready()
{
    return sys_state_get_sys_ready_state() != 0;
}

}  // namespace

int CntCtrlMgmrModuleInit()
{
    if (CntrCtrlQid.load() != VOS_INVALID_QID) return 0;
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(MGMR_QUEUE_COUNT, MGMR_QUEUE_FLAGS, &qid) != eOD_RET_SUCCESS || qid == VOS_INVALID_QID) {
        PrintErrorLine("Create CntCtrlMgmr queue fail! \r");
        return -1;
    }
    // Cleared before the manager task starts, so the task sees it cleared.
    ic_auth_info_clear();
    CntrCtrlQid = qid;

    tVosTid tid = 0;
    if (VosNewTask(CntCtrlMgmrTask, nullptr, eOD_PRIO_MEDIUM, MGMR_STACK_SIZE, &tid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start CntCtrlMgmrTask fail! \r");
        return -1;
    }
    if (VosNewTask(ICReaderThread, nullptr, eOD_PRIO_LOW, MGMR_STACK_SIZE, &tid) != eOD_RET_SUCCESS ||
        VosNewTask(PanelIcReaderThread, nullptr, eOD_PRIO_LOW, MGMR_STACK_SIZE, &tid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start ICReaderThread fail! \r");
        return -1;
    }
    if (VosNewTask(CntMultiScnProcThread, nullptr, eOD_PRIO_LOW, MGMR_STACK_SIZE, &tid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start CntMultiScnProcThread fail! \r");
        return -1;
    }
    return 0;
}

void* CntCtrlMgmrTask(void* arg)
{
    (void)arg;
    mgmr_task_startup(true);
    for (;;) {
        tOdMsg m = nullptr;
        if (VosRxQueue(CntrCtrlQid.load(), 0, 0, &m) != eOD_RET_SUCCESS || m == nullptr) continue;
        tSvcMsg* msg = static_cast<tSvcMsg*>(m);
        CntCtrlRcvMsgProc(msg);
        FreeSvcMsg(msg);
    }
    return nullptr;
}

int32_t watch_dog_time_proc(void* arg)
{
    (void)arg;
    SendMsgToFaceAiMgmt(FACE_AI_MSG_TICK, nullptr, 0);
    tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_TIMER, eSVC_MSG_TYPE_WATCHDOG_TIME, 0);
    if (msg == nullptr) {
        PrintErrorLine("alloc memory fail!\r");
        return 0;
    }
    if (SendMsgToCntCtrlMgmr(msg) != 0) {
        PrintErrorLine("Send msg fail!\r");
        FreeSvcMsg(msg);
    }
    return 0;
}

void* ICReaderThread(void* arg)
{
    (void)arg;
    int fd = -1;
    tIcLineBuf line{};
    for (;;) {
        while (!system_ready()) VosSleep(1000);
        if (fd < 0) {
            fd = open(board_path("/dev/tty0").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                PrintErrorLine("open reader failed\n");
                VosSleep(1000);
                continue;
            }
        }
        uint8_t buf[IC_READ_CHUNK];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            ic_reader_feed(&line, buf, static_cast<size_t>(n));
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            // A hung-up terminal fails every read: open it again later
            // instead of spinning on it.
            close(fd);
            fd = -1;
            line.len = 0;
            VosSleep(1000);
        } else if (n == 0) {
            VosSleep(100);
        }
    }
    return nullptr;
}

void* PanelIcReaderThread(void* arg)
{
    (void)arg;
    init_pn532_drv();
    for (;;) {
        VosSleep(1000);
        if (GetPanelType() != PANEL_TYPE_WITH_LCD && GetCntArchType() != CNT_ARCH_TYPE_ALL_IN_PC_V20) continue;
        uint8_t buf[PANEL_IC_BUF_LEN] = {};
        if (getPanelIcId(buf, PANEL_IC_BUF_LEN) > 0) {
            SendIcDataToMgrCtrl(eSVC_MSG_TYPE_IC_READER_DATA, buf, PANEL_IC_ID_LEN);
        }
    }
    return nullptr;
}

void* CntMultiScnProcThread(void* arg)
{
    (void)arg;
    for (;;) {
        VosSleep(1000);
        if (!system_ready() || sys_cfg_get_class_type() != 1) continue;
        SendCmdToHdbtSpliter(0, 0, 1);
        VosSleep(100);
        const eCntCtrlPrjPwrStat st = sys_state_get_hdbt_project_state();
        const bool on = st == eCNT_CTRL_PRJ_PWR_STAT_WORKING || st == eCNT_CTRL_PRJ_PWR_STAT_OPENING;
        CntCtrlSendHdbtPwrOnOffCmd(1, on ? 1 : 0);
    }
    return nullptr;
}
