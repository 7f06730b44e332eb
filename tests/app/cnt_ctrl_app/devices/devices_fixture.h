// A simulated board brought up the way the program does it, and the manager
// queue read back as messages.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "app/multi_media_app/multi_media.h"
#include "platform/board/sim/sim_board.h"
#include "tests/support/temp_board_root.h"

struct PostedMsg {
    uint16_t src;
    uint16_t type;
    std::vector<uint8_t> data;
};

// Board start and the player's contexts (the system-block pins go through
// them). Logs are cleared after start; the clock chip is left stopped so the
// player set-up does not set the system clock.
inline void bring_up_board(const TempBoardRoot& root, const std::string& conf = "")
{
    setenv("TZ", "UTC", 1);
    tzset();
    root.write("/sim/board.conf", "rtc_stopped = 1\n" + conf);
    InitSigmaFirstInfo();
    testing::internal::CaptureStdout();
    InitTarvoMediaPlayCrtlInfo();
    testing::internal::GetCapturedStdout();
    sim_board().clear_logs();
}

// The manager queue, created once per process.
inline void open_manager_queue()
{
    if (CntrCtrlQid.load() != VOS_INVALID_QID) return;
    VosInit();
    tVosQid qid = VOS_INVALID_QID;
    ASSERT_EQ(VosNewQueue(100, 0, &qid), eOD_RET_SUCCESS);
    CntrCtrlQid = qid;
}

// Every message waiting on the manager queue.
inline std::vector<PostedMsg> drain_messages(uint32_t waitMs = 0)
{
    std::vector<PostedMsg> out;
    for (;;) {
        tOdMsg m = nullptr;
        eOdRet rc = waitMs > 0 && out.empty() ? VosRxQueue(CntrCtrlQid.load(), 0, waitMs, &m)
                                              : VosRxQueue(CntrCtrlQid.load(), VOS_RX_NO_WAIT, 0, &m);
        if (rc != eOD_RET_SUCCESS || m == nullptr) break;
        tSvcMsg* msg = static_cast<tSvcMsg*>(m);
        out.push_back({msg->msgSrc, msg->msgType, std::vector<uint8_t>(msg->data, msg->data + msg->length)});
        FreeSvcMsg(msg);
    }
    return out;
}

inline std::string hex_of(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        snprintf(b, sizeof b, "%s%02X", i == 0 ? "" : " ", bytes[i]);
        s += b;
    }
    return s;
}

// One command line to the simulated board's control socket; its reply line.
inline std::string socket_ask(const std::string& path, const std::string& line)
{
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return "no socket";
    }
    std::string out = line + "\n", reply;
    if (write(fd, out.data(), out.size()) < 0) reply = "write failed";
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') reply.push_back(c);
    close(fd);
    return reply;
}
