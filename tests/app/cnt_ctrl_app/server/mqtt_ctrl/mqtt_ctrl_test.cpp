/*
 * Turns JSON commands into parsed command objects, carries them out and checks which messages land
 * on the manager queue. The suite shares one board root, one queue and one set of hooks, while
 * SetUp gives each test an empty queue, a cleared hook record and the room power off. Most tests
 * go through run, which parses, carries out an accepted command and hands back the queued messages
 * as type and payload pairs. Effects that bypass the queue are read from g_hooked, the system
 * state getters or the action log.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/cnt_ctrl_app/server/mqtt_ctrl_msg.h"
#include "app/cnt_ctrl_app/server/server_hooks.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "platform/sys/sys.h"
#include "tests/support/temp_board_root.h"

namespace {

typedef std::vector<uint8_t> Bytes;
typedef std::pair<int, Bytes> Posted;  // manager message type, payload

// Also shortens: a b longer than n loses its tail, a shorter one gains zeros. pad({3}, 4) gives 3,
// 0, 0, 0.
Bytes pad(Bytes b, size_t n)
{
    b.resize(n, 0);
    return b;
}

// The terminator is not copied; it comes from the zero fill, so it is present only when s is
// shorter than n. text("pw", 255) is 'p', 'w' and 253 zeros.
Bytes text(const char* s, size_t n)
{
    return pad(Bytes(s, s + strlen(s)), n);
}

// The hooks are lambdas without captures, so they need a global to record their calls in. SetUp
// assigns a fresh object, so counts start from 0 in each test.
struct Hooked {
    int classOverClears = 0;
    std::string upgradeUrl;
    uint32_t upgradeLen = 0;
} g_hooked;

class MqttCtrl : public testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        // A static local, so the board root outlives this function and is still there when the
        // reboot test reads its action log.
        static TempBoardRoot root;
        root.write("/opt/smp86xx/devid", "2800000001");
        VosInit();
        central_ctrl_init_sys_state();
        tVosQid qid = VOS_INVALID_QID;
        // The id goes through a local and reaches CntrCtrlQid only after the queue exists. A
        // failure returns from here at once, leaving CntrCtrlQid and the hooks unset.
        ASSERT_EQ(VosNewQueue(400, 8, &qid), eOD_RET_SUCCESS);
        CntrCtrlQid = qid;
        // Value-initialised, so hooks this suite does not fill in are empty instead of
        // indeterminate.
        ServerHooks hooks = {};
        hooks.class_over_server_alarm_expire_timer_clear = [] { ++g_hooked.classOverClears; };
        hooks.procServerUpgradeApp = [](uint32_t len, const char* url) {
            g_hooked.upgradeLen = len;
            // Copied into a std::string because the command object in run is gone by the time a
            // test compares the address.
            g_hooked.upgradeUrl = url;
            return 0;
        };
        server_set_hooks(hooks);
    }
    void SetUp() override
    {
        // Messages left by an earlier test would otherwise be counted as the result of this test's
        // first command.
        drain();
        g_hooked = Hooked();
        sys_state_set_sys_power(eOS_FALSE);
    }

    // Parses and, when accepted, carries out a message; the manager messages
    // it posted, each checked for the MQTT source.
    static std::vector<Posted> run(const std::string& json)
    {
        // GoogleTest allows one stdout capture at a time, so run must not be called while a test
        // is capturing by itself.
        testing::internal::CaptureStdout();
        tMqttDevCtrlCmd cmd;
        // A refused message and an accepted one that posts nothing both give an empty list. Tests
        // that must tell them apart call the parser directly.
        if (ParseSrvDevCtrlMsg(json.c_str(), &cmd) == 0) procSrvToDevCtrlCmd(cmd);
        testing::internal::GetCapturedStdout();
        return drain();
    }

    static std::vector<Posted> drain()
    {
        std::vector<Posted> out;
        void* raw = nullptr;
        // Does not wait: the loop ends at the first receive that finds nothing, so only messages
        // posted before the call are returned.
        while (VosRxQueue(CntrCtrlQid.load(), VOS_RX_NO_WAIT, 0, &raw) == eOD_RET_SUCCESS) {
            auto* msg = static_cast<tSvcMsg*>(raw);
            EXPECT_EQ(msg->msgSrc, eMSG_SRC_TYPE_MQTT);
            // The payload is copied here because the next line frees the message.
            out.emplace_back(msg->msgType, Bytes(msg->data, msg->data + msg->length));
            FreeSvcMsg(msg);
        }
        return out;
    }
};

}  // namespace

TEST_F(MqttCtrl, ControlKindsPostTheirManagerMessages)
{
    // The RF id is the index and the command the value: id 5 with command 3 sets byte 5 to 3.
    Bytes rf5 = pad({}, 32);
    rf5[5] = 3;
    Bytes rfMany = pad({}, 32);
    rfMany[5] = 2;
    // Command 457 is 0x1C9 and one byte is kept, giving 0xC9.
    rfMany[31] = 0xC9;
    Bytes brdVideo = {0x34, 0x12, 3, 2, 1, 239, 0x88, 0x13, 9, 0x83, 'a', 'b', 'c'};
    // resIndex 511 is 0x1FF and keeps its low byte 0xFF. The text "0Abc" is read as hex digits of
    // either letter case, giving 0x0A, 0xBC.
    Bytes tt = pad({3, 0xFF, 0, 0, 0, 2, 0, 0, 0, 0x0A, 0xBC}, 265);
    Bytes clock = pad({}, 44);
    // Time 4294967295 is 0xFFFFFFFF, so all four bytes must survive the conversion from JSON.
    clock[32] = clock[33] = clock[34] = clock[35] = 0xFF;
    clock[36] = 2;
    clock[40] = 1;
    Bytes logo = text("u", 264);
    // The address takes the first 256 bytes; the sync value at 256 and the picture type at 260
    // follow, low byte first.
    logo[256] = 7;
    logo[260] = 2;
    Bytes logoNoUrl = pad({}, 264);
    logoNoUrl[260] = 2;
    // Four text fields of 32 bytes each, in the order devname, id, version, platform.
    Bytes aux = pad({}, 128);
    memcpy(aux.data(), "pan", 3);
    memcpy(aux.data() + 32, "id1", 3);
    memcpy(aux.data() + 64, "1.0", 3);
    memcpy(aux.data() + 96, "mips", 4);
    Bytes card = pad({}, 65);
    memcpy(card.data(), "CARD", 4);
    // Byte 31 is the authentication type and byte 32 the result; the user text starts at 33.
    card[31] = 1;
    card[32] = 1;
    memcpy(card.data() + 33, "U1", 2);
    Bytes face = pad({}, 33);
    // For type 3 the front text stays zero even though the JSON carries authInfo, and the message
    // ends after the result byte.
    face[31] = 3;

    // posted lists message type and payload in queue order. In the volume rows micVolume 300 keeps
    // its low byte, 300 - 256 = 44, and the step keys keep only their direction: 3 gives {1}, -2
    // gives {0} and 0 posts nothing.
    struct Case {
        const char* json;
        std::vector<Posted> posted;
    } cases[] = {
        // Volume: one message per key present, in a fixed order.
        {R"({"primative":"VolumeCtrl","micState":0})", {{8, {}}}},
        {R"({"primative":"VolumeCtrl"})", {}},
        {R"({"primative":"VolumeCtrl","micVolIncdec":3,"mainVolIncdec":-2,"broadcastVolume":7,"micState":1,
             "micVolume":300,"mainVolumeMute":1,"mainVolume":40})",
         {{11, {40}}, {9, {}}, {12, {44}}, {7, {}}, {45, {7}}, {138, {0}}, {137, {1}}}},
        {R"({"primative":"VolumeCtrl","mainVolIncdec":0,"mainVolumeMute":0})", {{10, {}}}},
        // Device state.
        {R"({"primative":"DeviceStateCtrl","delay":300})", {}},
        {R"({"primative":"DeviceStateCtrl","state":0,"delay":300})", {}},
        {R"({"primative":"DeviceStateCtrl","state":0})", {{2, {}}}},
        {R"({"primative":"DeviceStateCtrl","state":2})", {{39, {}}}},
        {R"({"primative":"DeviceStateCtrl","state":7})", {}},
        {R"({"primative":"DeviceStateCtrl","state":1,"pcPowerOn":2,"projectorPowerOn":0,"projector2PowerOn":1,
             "shieldDevicePowerOn":1,"elecClockScreenOn":0})",
         {{1, {}}, {79, {2}}, {4, {}}, {77, {}}, {111, {}}, {114, {}}}},
        {R"({"primative":"DeviceStateCtrl","projectorPowerOn":1,"projector2PowerOn":0,"shieldDevicePowerOn":0,
             "elecClockScreenOn":1})",
         {{3, {}}, {78, {}}, {112, {}}, {113, {}}}},
        {R"({"primative":"VideoChannelCtrl","projectorChannelSource":2,"previewChannelSource":3})",
         {{81, {3}}, {5, {2}}}},
        // Authentication result: the texts in front and behind, 31 bytes each.
        {R"({"primative":"IdentityAuthenticateResult","result":1,"authType":1,"authInfo":"CARD","userIdInfo":"U1"})",
         {{56, card}}},
        {R"({"primative":"IdentityAuthenticateResult","result":0,"authType":3,"authInfo":"CARD"})", {{56, face}}},
        {R"({"primative":"IdentityAuthenticateResult","result":1,"authType":2,"authInfo":"CARD"})", {}},
        {R"({"primative":"IdentityAuthenticateResult","result":1,"authType":1})", {}},
        // Broadcast: session, address and port least significant byte first.
        {R"({"primative":"BroadcastCtrl","action":1,"sessionID":4660,"taskType":256,"taskName":"abc",
             "url":"udp://239.1.2.3:5000/live?format=ts"})",
         {{33, pad(brdVideo, 138)}}},
        {R"({"primative":"BroadcastCtrl","action":1,"url":"udp://239.1.2.3:5000/?format=celt&picture_enable=1"})",
         {{33, pad({0, 0, 3, 2, 1, 239, 0x88, 0x13, 2, 0x03}, 138)}}},
        {R"({"primative":"BroadcastCtrl","action":1,"url":"udp://host.name:5000/a"})",
         {{33, pad({0, 0, 0, 0, 0, 0, 0x88, 0x13, 2, 0x01}, 138)}}},
        {R"({"primative":"BroadcastCtrl","action":1})", {{33, pad({0, 0, 0, 0, 0, 0, 0, 0, 2, 0x01}, 138)}}},
        {R"({"primative":"BroadcastCtrl","action":2,"sessionID":258,"url":"udp://1.2.3.4:5/?format=mp4"})", {}},
        {R"({"primative":"BroadcastCtrl","action":2,"sessionID":258})", {{34, {2, 1}}}},
        {R"({"primative":"BroadcastCtrl","action":3})", {{18, {}}}},
        {R"({"primative":"BroadcastCtrl","action":4})", {{17, {}}}},
        {R"({"primative":"BroadcastCtrl","action":5})", {}},
        // IP call: the peer's octets in order, the port most significant first.
        {R"({"primative":"IpCallCtrl","action":1,"ip":"192.168.1.20","port":5004})",
         {{62, {1, 192, 168, 1, 20, 0x13, 0x8C}}}},
        {R"({"primative":"IpCallCtrl","action":2,"ip":"192.168.1.999"})", {{62, {2, 0, 0, 0, 0, 0, 0}}}},
        {R"({"primative":"QrcodeResult","url":"http://q"})", {{84, {'h', 't', 't', 'p', ':', '/', '/', 'q'}}}},
        {R"({"primative":"QrcodeResult"})", {}},
        // RF: ids 2..31 only; a later element with the same id wins.
        {R"({"primative":"RfDevCtrl","command":[{"id":5,"command":3},{"id":40,"command":1}]})", {{43, rf5}}},
        {R"({"primative":"RfDevCtrl","command":[{"id":1,"command":9},null,{"id":31,"command":457},
             {"id":5,"command":1},{"id":5,"command":2}]})",
         {{43, rfMany}}},
        {R"({"primative":"RfDevCtrl","command":[{"id":5,"command":3},{"id":7}]})", {}},
        {R"({"primative":"RfDevCtrl","command":{"id":5,"command":3}})", {}},
        // Logo picture: the element of type 2.
        {R"({"primative":"PicUpgrade","picInfo":[{"type":1,"url":"a"},{"type":2,"syncVal":7,"url":"u"}]})",
         {{107, logo}}},
        {R"({"primative":"PicUpgrade","picInfo":[{"type":2,"syncVal":0}]})", {{107, logoNoUrl}}},
        {R"({"primative":"PicUpgrade","picInfo":[{"type":1,"url":"a"}]})", {}},
        // u32 fields keep all 32 bits.
        {R"({"primative":"CleanTrouble","trouble":16909060})", {{90, {1, 2, 3, 4}}}},
        {R"({"primative":"CleanTrouble","trouble":4294967295})", {{90, {0xFF, 0xFF, 0xFF, 0xFF}}}},
        {R"({"primative":"CleanTrouble"})", {}},
        {R"({"primative":"RecordCtrl","cmd":2})", {{115, {2}}}},
        {R"({"primative":"RecordCtrl"})", {{115, {0}}}},
        {R"({"primative":"TelnetCtrl","cmd":1})", {{118, {1}}}},
        {R"({"primative":"TTMsg","id":3,"resIndex":511,"msg":"0Abc"})", {{122, tt}}},
        {R"({"primative":"ElecClockMode","items":[{"mode":2,"time":4294967295},{"mode":1}]})", {{125, clock}}},
        {R"({"primative":"ElecClockMode","items":[]})", {{125, pad({}, 44)}}},
        {R"({"primative":"ElecClockMode","items":[{"time":1}]})", {}},
        {R"({"primative":"ElecClockMode"})", {}},
        {R"({"primative":"HuaWeiScrCtrl","scrId":1,"cmd":1})", {{127, {1}}}},
        {R"({"primative":"HuaWeiScrCtrl","scrId":1,"cmd":2})", {{128, {1}}}},
        {R"({"primative":"HuaWeiScrCtrl","scrId":2,"cmd":257})", {{127, {2}}}},
        {R"({"primative":"MagneticLockCtrl","unlockAction":1})", {{80, {1}}}},
        {R"({"primative":"Reset","info":{"password":"pw"}})", {{133, text("pw", 255)}}},
        {R"({"primative":"Reset","info":{}})", {}},
        {R"({"primative":"Reset"})", {}},
        {R"({"primative":"ReportAuxDev","devname":"pan","id":"id1","version":"1.0","platform":"mips"})", {{134, aux}}},
        {R"({"primative":"ReportAuxDev","devname":"pan","id":"id1","version":"1.0"})", {}},
        {R"({"primative":"ApplyToken"})", {{139, {}}}},
        // Refused: unknown kinds, other letter case, no kind, not JSON.
        {R"({"primative":"getstatus"})", {}},
        {R"({"primative":"Nonsense","state":1})", {}},
        {R"({"state":1})", {}},
        {R"(primative=VolumeCtrl)", {}},
    };
    // SetUp ran once for the whole table, so system state left by one row carries over to the
    // next. The JSON is printed to identify a failing row.
    for (const auto& c : cases) EXPECT_EQ(run(c.json), c.posted) << c.json;
}

TEST_F(MqttCtrl, TextFieldsAreCutToTheirFields)
{
    tMqttDevCtrlCmd cmd;
    ASSERT_EQ(ParseSrvDevCtrlMsg(R"({"primative":"IpCallCtrl","ip":"123456789012345678901234"})", &cmd), 0);
    // The 24 characters are cut to 19 and terminated, and the message is still accepted.
    EXPECT_STREQ(cmd.cmd.ipTalkCmd.peerIp, "1234567890123456789");
    EXPECT_EQ(ParseSrvDevCtrlMsg(nullptr, &cmd), -1);
    EXPECT_EQ(ParseSrvDevCtrlMsg("{}", nullptr), -1);
}

TEST_F(MqttCtrl, BroadcastTaskNameIsConvertedToGb2312)
{
    tMqttDevCtrlCmd cmd;
    // An ordinary literal, because raw strings do not process \x escapes. The bytes E4 B8 AD are
    // one character in UTF-8, which GB2312 encodes as D6 D0.
    ASSERT_EQ(ParseSrvDevCtrlMsg("{\"primative\":\"BroadcastCtrl\",\"taskName\":\"\xE4\xB8\xAD\"}", &cmd), 0);
    EXPECT_EQ(cmd.cmd.brdCtrlInfo.brdBitMask, 0x08);
    EXPECT_STREQ(cmd.cmd.brdCtrlInfo.taskName, "\xD6\xD0");
}

TEST_F(MqttCtrl, PowerOffWithDelayExtendsTheClassOnlyWhileTheRoomIsOn)
{
    // SetUp switched the room power off, so the delay has nothing to extend and the hook must stay
    // silent.
    run(R"({"primative":"DeviceStateCtrl","state":0,"delay":300})");
    EXPECT_EQ(g_hooked.classOverClears, 0);
    sys_state_set_sys_power(eOS_TRUE);
    // With the power on, the same message posts no power-off; it clears the alarm timer once and
    // stores the 300 seconds.
    EXPECT_EQ(run(R"({"primative":"DeviceStateCtrl","state":0,"delay":300})"), std::vector<Posted>{});
    EXPECT_EQ(g_hooked.classOverClears, 1);
    EXPECT_EQ(sys_state_get_server_alarm_extend_time_value_sec(), 300u);
}

TEST_F(MqttCtrl, UpgradeHandsTheWholeUrlToTheUpgradeOrRefusesIt)
{
    run(R"({"primative":"DevUpgrade","url":"/fw/app.bin"})");
    EXPECT_EQ(g_hooked.upgradeUrl, "/fw/app.bin");
    // The length excludes the terminator: "/fw/app.bin" has 11 characters.
    EXPECT_EQ(g_hooked.upgradeLen, 11u);
    // A path that does not fit the 256-byte field is refused, never cut.
    for (size_t len : {255, 256, 300, 400}) {
        // Without this a refused length would still show the address of the round before.
        g_hooked.upgradeUrl.clear();
        const std::string url = "/" + std::string(len - 1, 'x');
        // Captured by hand because run discards both the return code and the printed text.
        testing::internal::CaptureStdout();
        tMqttDevCtrlCmd cmd;
        const int rc = ParseSrvDevCtrlMsg(("{\"primative\":\"DevUpgrade\",\"url\":\"" + url + "\"}").c_str(), &cmd);
        if (rc == 0) procSrvToDevCtrlCmd(cmd);
        const std::string out = testing::internal::GetCapturedStdout();
        // 255 characters and a terminator fill the field exactly; 256 is the first length refused.
        const bool fits = len <= 255;
        EXPECT_EQ(rc, fits ? 0 : -1) << len;
        EXPECT_EQ(g_hooked.upgradeUrl, fits ? url : "") << len;
        EXPECT_EQ(out.find("Error:  App download url is too long") != std::string::npos, !fits) << len << out;
    }
}

TEST_F(MqttCtrl, EmptyPictureListClearsTheLogoSyncRequest)
{
    // Set first, so that reading eOS_FALSE afterwards proves the command cleared it.
    sys_state_set_req_logo_sync_flag(eOS_TRUE);
    EXPECT_EQ(run(R"({"primative":"PicUpgrade","picInfo":[]})"), std::vector<Posted>{});
    EXPECT_EQ(sys_state_get_req_logo_sync_flag(), eOS_FALSE);
}

TEST_F(MqttCtrl, PowerOnEnablesTheSystem)
{
    // Starts from 0 so that the 1 read back can only come from the command.
    central_ctrl_set_sys_enable_stat(0);
    run(R"({"primative":"DeviceStateCtrl","state":1})");
    EXPECT_EQ(central_ctrl_get_sys_enable_stat(), 1);
}

TEST_F(MqttCtrl, RebootWaitsTwoSecondsThenReboots)
{
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(R"({"primative":"DeviceStateCtrl","state":3})"), std::vector<Posted>{});
    // run returns only after the wait, so the elapsed time covers it. The bound sits 100 ms under
    // two seconds to allow for timer tolerance.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    // Other actions may be logged earlier, so only the last line counts; a missing file leaves
    // last empty and fails the check.
    std::ifstream in(board_path("/run/actions.log"));
    std::string line, last;
    while (std::getline(in, line)) last = line;
    EXPECT_EQ(last, "reboot");
}

TEST_F(MqttCtrl, CommonCommandAcceptsOnlyTimeResync)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(ParseSrvDevCommCmdJson(R"({"primative":"TimeReSynchronization"})"), 0);
    EXPECT_EQ(ParseSrvDevCommCmdJson(R"({"primative":"GetStatus"})"), -1);
    EXPECT_EQ(ParseSrvDevCommCmdJson(R"({"ts":1})"), -1);
    EXPECT_EQ(ParseSrvDevCommCmdJson("x"), -1);
    // One capture spans the four calls, and the text is compared exactly, spelling included. The
    // accepted command prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error:  unspported command cmd:GetStatus\nError:  get primative obj error\n");
    EXPECT_EQ(procSrvToDevCommCommandCmd(), 0);
}
