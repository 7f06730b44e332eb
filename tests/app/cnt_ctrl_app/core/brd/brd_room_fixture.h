// Broadcast messages through the manager's dispatcher on the simulated room,
// with the start requests to the receiver collected from the receiver queue
// (a queue of the test unless the real receiver runs).
#pragma once

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/multi_media_app/multi_media.h"
#include "tests/app/cnt_ctrl_app/core/power/power_room_fixture.h"
#include "tests/support/wait_until.h"

class BrdRoomTest : public PowerRoomTest {
   protected:
    void SetUp() override
    {
        PowerRoomTest::SetUp();
        published = 0;
        cnt_mgmr().procs.PubDeviceAllStateToServer = [] { ++published; };
        *sys_state_get_dgt_brd() = brd_ses_desc{};
        sys_state_set_broadcast(eOS_FALSE);
        sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_PC);
    }
    void TearDown() override
    {
        *sys_state_get_dgt_brd() = brd_ses_desc{};
        PowerRoomTest::TearDown();
    }

    static eMgmrDispatchResult send(uint16_t type, const Bytes& data = {}, uint16_t src = eMSG_SRC_TYPE_MQTT)
    {
        tSvcMsg* m = AllocSvcMsg(src, type, static_cast<uint32_t>(data.size()));
        if (!data.empty()) memcpy(m->data, data.data(), data.size());
        eMgmrDispatchResult r = eMGMR_DISPATCH_INVALID;
        quiet([&] { r = CntCtrlRcvMsgProc(m); });
        FreeSvcMsg(m);
        return r;
    }

    // The start request as the server link builds it.
    static Bytes start_req(uint16_t id, const char* group, uint16_t port, uint8_t sesType = 2, uint8_t stream = 1,
                           const std::string& name = "")
    {
        Bytes d(138, 0);
        d[0] = static_cast<uint8_t>(id);
        d[1] = static_cast<uint8_t>(id >> 8);
        const uint32_t a = ntohl(inet_addr(group));  // the address number, least significant byte first
        for (int i = 0; i < 4; ++i) d[2 + i] = static_cast<uint8_t>(a >> (8 * i));
        d[6] = static_cast<uint8_t>(port);
        d[7] = static_cast<uint8_t>(port >> 8);
        d[8] = sesType;
        d[9] = stream;
        memcpy(d.data() + 10, name.data(), std::min<size_t>(name.size(), 128));
        return d;
    }
    static Bytes stop_req(uint16_t id) { return {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)}; }

    template <typename F>
    static bool wait_for(F done)
    {
        return wait_until(done, kWaitLimit, std::chrono::milliseconds(5));
    }

    // Stop reports of the receiver among the manager messages of the next
    // waitMs (state publications of a playback come in between).
    static int stop_reports(uint32_t waitMs)
    {
        int n = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (std::chrono::steady_clock::now() < end) {
            for (const PostedMsg& m : drain_messages(10)) {
                if (m.type == eSVC_MSG_TYPE_BRD_DECODE_STOP && m.src == eMSG_SRC_TYPE_BRD) ++n;
            }
        }
        return n;
    }

    // Stop reports of the receiver up to the first one (0 when none comes in
    // time), with any others posted together with it.
    static int first_stop_reports()
    {
        int n = 0;
        wait_for([&] {
            n += stop_reports(10);
            return n > 0;
        });
        return n;
    }

    static brd_ses_desc session() { return *sys_state_get_dgt_brd(); }

    static int published;
};

inline int BrdRoomTest::published = 0;
