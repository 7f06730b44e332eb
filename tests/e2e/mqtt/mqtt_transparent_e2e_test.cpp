// Transparent transmission on the real program: the server's "TTMsg" goes
// out on the RS485 line (a pseudo-terminal at the USB-serial adapter's path)
// with the server's line settings, and what the equipment answers comes back
// as "TTMsg" on the IoT output topic, one per burst.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "tests/e2e/mqtt/controller_room.h"
#include "tests/sim/projector/projector_sim.h"
#include "tests/support/wait_until.h"

namespace {

const std::string kOutputTopic = std::string("/iot/output/") + kDevId;

class MqttTransparentE2e : public ControllerRoom {
   protected:
    std::unique_ptr<ProjectorSim> line_;

    void prepare_room() override
    {
        // RS485 mode, both switches on, 9600 baud 8N1.
        const std::string roomCfg = std::string(getenv("CC_BINARY_DIR") != nullptr ? getenv("CC_BINARY_DIR") : ".") +
                                    "/bin/room_cfg --usb-serial 4 >/dev/null";
        setenv("BOARD_ROOT", root_.path().c_str(), 1);
        ASSERT_EQ(system(roomCfg.c_str()), 0);
        root_.write("/opt/smp86xx/config/thirdRfDeviceCfgJson", R"({"enable":1})");
        root_.write("/opt/smp86xx/config/rs485SerialPortCfgJson",
                    R"({"config":[{"verifySerialOddEven":0,"dataBit":1,"stopBit":0,"baudRate":5}]})");
        line_ = std::make_unique<ProjectorSim>(root_.at("/dev/ttyUSB0"));
        ASSERT_TRUE(line_->ok());
    }
    void TearDown() override
    {
        ControllerRoom::TearDown();
        line_.reset();
    }
    // The "msg", "id" and "resIndex" of the next "TTMsg" on the output topic.
    bool next_tt(std::string* msg, int* id, long long* resIndex)
    {
        std::string payload;
        if (!wait_for(kOutputTopic, "TTMsg", kWaitLimit.count(), &payload)) return false;
        json_object* o = json_tokener_parse(payload.c_str());
        json_object* v = nullptr;
        if (o == nullptr) return false;
        if (json_object_object_get_ex(o, "msg", &v)) *msg = json_object_get_string(v);
        if (json_object_object_get_ex(o, "id", &v)) *id = json_object_get_int(v);
        if (json_object_object_get_ex(o, "resIndex", &v)) *resIndex = json_object_get_int64(v);
        json_object_put(o);
        return true;
    }
};

TEST_F(MqttTransparentE2e, ServerBytesOutAndAnswersBackPerBurst)
{
    ASSERT_TRUE(wait_status(nullptr));
    settle();
    // The controller's port is open once the command has gone out on it.
    ASSERT_TRUE(publish(kCtrlTopic, command("TTMsg", token(kCtrlTopic), "3", R"("id":7,"resIndex":9,"msg":"A1B2C3")")));
    ASSERT_TRUE(line_->wait_bytes(3, kWaitLimit.count()));
    EXPECT_EQ(ProjectorSim::hex(line_->take()), "A1 B2 C3");
    EXPECT_EQ(line_->speed(), B9600);
    EXPECT_EQ(line_->cflag() & (CSIZE | CSTOPB | PARENB), static_cast<tcflag_t>(CS8));

    std::vector<uint8_t> burst(300);
    for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<uint8_t>(i);
    line_->send(burst);
    std::string msg;
    int id = -1;
    long long resIndex = -1;
    ASSERT_TRUE(next_tt(&msg, &id, &resIndex));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(resIndex, 9);
    EXPECT_EQ(msg.size(), 510u) << "a message carries 255 of the 256 bytes";
    EXPECT_EQ(msg.substr(0, 8), "00010203");
    for (const std::string& h : heard(1500)) {
        EXPECT_EQ(h.rfind(kOutputTopic, 0), std::string::npos) << "one response for the burst: " << h;
    }

    line_->send({0x11});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    line_->send({0x22});
    ASSERT_TRUE(next_tt(&msg, &id, &resIndex));
    EXPECT_EQ(msg, "11");
    ASSERT_TRUE(next_tt(&msg, &id, &resIndex));
    EXPECT_EQ(msg, "22");
    EXPECT_EQ(id, 7);
    EXPECT_EQ(resIndex, 9);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!enter_room_namespace()) return 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
