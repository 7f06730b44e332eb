// The room with the panel on a pseudo-terminal, a stepped clock and a stepped
// one-second tick: the panel frames and manager messages the room's smaller
// procedures produce.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/devices/usb_serial.h"
#include "platform/sys/sys.h"
#include "tests/app/cnt_ctrl_app/core/power/power_room_fixture.h"

class RoomProcsTest : public PowerRoomTest {
   protected:
    void SetUp() override
    {
        clock_.set_mono_ms(1000000);
        clock_.set_wall(kWall);
        sys_clock_set(&clock_);
        PowerRoomTest::SetUp();
        open_manager_queue();
        drain_messages();
    }
    void TearDown() override
    {
        PowerRoomTest::TearDown();
        sys_clock_set(nullptr);
    }

    // 2025-03-09 14:05:10 UTC, a Sunday.
    static constexpr time_t kWall = 1741529110;

    // n ticks, one second of clock each; the panel frames they wrote (the
    // port is drained as it goes so that it never fills).
    std::vector<std::string> run_ticks(int n)
    {
        std::vector<std::string> all;
        for (int i = 1; i <= n; ++i) {
            clock_.advance_ms(1000);
            tick();
            if (i % 64 == 0 || i == n) {
                for (const std::string& f : frames()) all.push_back(f);
            }
        }
        return all;
    }

    // Message types posted to the manager since the last call.
    static std::vector<uint16_t> posted()
    {
        std::vector<uint16_t> types;
        for (const PostedMsg& m : drain_messages()) types.push_back(m.type);
        return types;
    }

    static eMgmrDispatchResult dispatch(uint16_t type, const std::vector<uint8_t>& data,
                                        uint16_t src = eMSG_SRC_TYPE_MQTT)
    {
        tSvcMsg* msg = AllocSvcMsg(src, type, static_cast<uint32_t>(data.size()));
        for (size_t i = 0; i < data.size(); ++i) msg->data[i] = data[i];
        eMgmrDispatchResult r = eMGMR_DISPATCH_INVALID;
        quiet([&] { r = CntCtrlRcvMsgProc(msg); });
        FreeSvcMsg(msg);
        return r;
    }

    // A stored command slot: byte 0 the count, then the bytes.
    static void slot(uint8_t* s, std::vector<uint8_t> bytes)
    {
        memset(s, 0, REC_CMD_SLOT_32);
        s[0] = static_cast<uint8_t>(bytes.size());
        memcpy(s + 1, bytes.data(), bytes.size());
    }

    static int count(const std::vector<std::string>& v, const std::string& s)
    {
        return static_cast<int>(std::count(v.begin(), v.end(), s));
    }

    ManualClock clock_;
};

// The same room with a peer on the USB-serial port.
class UsbRoomTest : public RoomProcsTest {
   protected:
    void SetUp() override
    {
        RoomProcsTest::SetUp();
        root_.write("/dev/.keep", "");
        UsbComClose();
        usb_ = std::make_unique<ProjectorSim>(root_.at("/dev/ttyUSB0"));
        ASSERT_TRUE(usb_->ok());
    }
    void TearDown() override
    {
        adv([](cnt_sys_adv_cfg& a) { a.usb2SerialCtrlType = eUSB_SERIAL_CTRL_TYPE_IDLE; });
        UsbComClose();
        usb_.reset();
        RoomProcsTest::TearDown();
    }
    std::string usb_sent() { return ProjectorSim::hex(usb_->take_written()); }

    std::unique_ptr<ProjectorSim> usb_;
};
