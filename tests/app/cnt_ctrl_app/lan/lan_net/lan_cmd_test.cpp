// The port-8205 commands, the address check and the linked PC's heartbeat.
#include "app/cnt_ctrl_app/lan/srv_commands.h"
#include "app/cnt_ctrl_app/lan/srv_reports.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "lib/records/records.h"
#include "tests/app/cnt_ctrl_app/lan/lan_net/lan_net_fixture.h"

namespace {

class LanCmdTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        // Mode 1 keeps the configured server. Mode 0 would let announcements and the online state
        // change it.
        SetSrvSearchMode(1);
        // This setter takes network byte order, which net_addr yields, while the own address below
        // is a host-order number.
        SetLanServerIp(net_addr("10.0.0.1"));
        sys_state_set_local_ip(0x0A000005);
        // The record is four host-order words written as raw memory: own address, mask, gateway,
        // server. The server word matters later, because setting an address must leave it as it
        // was.
        const uint32_t old[4] = {0x0A000005, 0xFFFFFF00, 0x0A0000FE, 0x0A000001};
        root().write(REC_PATH_NET, std::string(reinterpret_cast<const char*>(old), sizeof old));
        // Tests compare the whole log with "" or one "reboot\n", so a line left by an earlier test
        // would make them fail.
        unlink(root().at("/run/actions.log").c_str());
        // The queue lives as long as the process, so messages from the previous test are thrown
        // away here.
        take_msgs();
    }
    NetPair& net() { return *LanNetEnv::pair(); }
    TempBoardRoot& root() { return *LanNetEnv::root(); }
    // No socket carries the command: the frame is passed in with the claimed sender address, so
    // tests can pose as any host. Replies still leave through real sockets, and the return value
    // is what the handler printed.
    std::string cmd(uint8_t c, const Bytes& payload, const char* from = "10.0.0.1", const std::string& id = kDevId)
    {
        Bytes f = peer_frame(c, payload, id);
        testing::internal::CaptureStdout();
        ProcCtrlCmdDatagram(f.data(), f.size(), net_addr(from));
        return testing::internal::GetCapturedStdout();
    }
    std::string netcfg() { return root().read(REC_PATH_NET); }
    std::string actions() { return root().read("/run/actions.log"); }
};

// Builds the 12-byte payload of the address command. The words are big-endian here, unlike those
// in the stored record.
Bytes ip_words(uint32_t ip, uint32_t mask, uint32_t gw)
{
    return cat({be32(ip), be32(mask), be32(gw)});
}

// The gateway must share the subnet: 0xC0A80132 and 0xC0A80101 both give 0xC0A80100 under
// 0xFFFFFF00, while 0xC0A80201 gives 0xC0A80200 and is refused. Two rows show the limits of that
// rule: under mask 0 any two addresses match, and under a host mask the gateway has to equal the
// address. All zeros is accepted, but a zero address with a mask is not.
TEST_F(LanCmdTest, SetIpAddrChecksTheAddress)
{
    struct Case {
        const char* name;
        uint32_t ip, mask, gw;
        int rc;
    } cases[] = {
        {"gateway in the subnet", 0xC0A80132, 0xFFFFFF00, 0xC0A80101, 0},
        {"all zero", 0, 0, 0, 0},
        {"zero address with a mask", 0, 0xFFFFFF00, 0, -1},
        {"gateway outside", 0xC0A80132, 0xFFFFFF00, 0xC0A80201, -1},
        {"non-contiguous mask", 0xC0A80132, 0xFF00FF00, 0xC0A80101, -1},
        {"mask 0 with an address", 0xC0A80132, 0, 0x01020304, 0},
        {"multicast", 0xE0000001, 0xFFFFFF00, 0xE0000002, -1},
        {"loopback", 0x7F000001, 0xFF000000, 0x7F000002, -1},
        {"broadcast", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, -1},
        {"subnet broadcast", 0xC0A801FF, 0xFFFFFF00, 0xC0A80101, -1},
        {"host mask", 0xC0A80132, 0xFFFFFFFF, 0xC0A80132, 0},
    };
    for (const auto& c : cases) {
        Bytes w = ip_words(c.ip, c.mask, c.gw);
        EXPECT_EQ(SetIpAddr(w.data()), c.rc) << c.name;
    }
}

TEST_F(LanCmdTest, SetIpFromTheServerStoresAndReboots)
{
    const std::string before = netcfg();
    cmd(0x3F, ip_words(0xC0A80132, 0xFFFFFF00, 0xC0A80201));
    EXPECT_EQ(netcfg(), before);
    EXPECT_EQ(actions(), "");
    // Another sender or another id is dropped.
    cmd(0x3F, ip_words(0xC0A80132, 0xFFFFFF00, 0xC0A80101), "10.0.0.2");
    // The sender is right this time but the frame names another controller, so both conditions are
    // tested separately.
    cmd(0x3F, ip_words(0xC0A80132, 0xFFFFFF00, 0xC0A80101), "10.0.0.1", "2899999999");
    EXPECT_EQ(netcfg(), before);
    cmd(0x3F, ip_words(0xC0A80132, 0xFFFFFF00, 0xC0A80101));
    // The first three words come from the command. The last is the server address from SetUp,
    // which the command does not carry and must not lose.
    const uint32_t want[4] = {0xC0A80132, 0xFFFFFF00, 0xC0A80101, 0x0A000001};
    EXPECT_EQ(netcfg(), std::string(reinterpret_cast<const char*>(want), sizeof want));
    // One line after four commands shows that the three refused ones asked for no reboot.
    EXPECT_EQ(actions(), "reboot\n");
}

// The payload is a count followed by one word per card, so three cards take 4 + 3 * 4 = 16 bytes.
// The printed len:33 is the whole frame, those 16 bytes plus 17 of framing.
TEST_F(LanCmdTest, CardListNeedsFourBytesPerCard)
{
    Bytes list = cat({be32(3), be32(11), be32(22), be32(33)});
    // One byte less leaves 11 bytes for three cards. The count still says 3, so the handler has to
    // compare it with the real length.
    Bytes shortList(list.begin(), list.end() - 1);
    std::string out = cmd(0x89, shortList);
    EXPECT_NE(out.find("SERVER_CMD_IC_DATA_INFO  fail, recNum:3"), std::string::npos) << out;
    // A short list is dropped whole; the two complete cards in it are not passed on.
    EXPECT_TRUE(take_msgs().empty());
    out = cmd(0x89, list);
    EXPECT_NE(out.find("SERVER_CMD_IC_DATA_INFO  ok, recNum:3, len:33"), std::string::npos) << out;
    EXPECT_EQ(take_msgs(), std::vector<std::string>{"66:18"});
    // Only from the server.
    cmd(0x89, list, "10.0.0.2");
    EXPECT_TRUE(take_msgs().empty());
}

TEST_F(LanCmdTest, InfoRequestSendsTheNameMapToTheServer)
{
    // Slot 0 of the name map gets a known entry, which is looked for in the reply below.
    tRfDevName name{};
    memcpy(name.name, "Lamp", 4);
    name.nameLen = 4;
    name.devType = 1;
    sys_state_set_rf_dev_name(0, &name);
    int server = net().peer_socket("10.0.0.1", 8206);
    ASSERT_GE(server, 0);
    // A request value of 2 is logged but answered with nothing; the value 1 below brings the map.
    std::string out = cmd(0x8B, be32(2));
    EXPECT_EQ(out, "\nCMD:SERVER_CMD_GET_INFO_CMD");
    EXPECT_TRUE(NetPair::recv_from(server, 300).empty());
    cmd(0x8B, be32(1), "10.0.0.9");
    Bytes got = NetPair::recv_from(server, 2000);
    // The payload is 8 bytes of two words plus 320 bytes of map, and framing adds 17.
    ASSERT_EQ(got.size(), 328u + 17);
    EXPECT_EQ(got[4], 0x8B);
    // The payload starts at byte 15, after 4 header bytes, the command and the 10-byte id.
    const uint8_t* p = got.data() + 15;
    EXPECT_EQ(Bytes(p, p + 8), cat({be32(1), be32(320)}));
    // The name is padded with zeros to 19 bytes and the type follows as the twentieth. The name
    // length set above does not appear among them.
    EXPECT_EQ(Bytes(p + 8, p + 28), Bytes({'L', 'a', 'm', 'p', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    close(server);
}

TEST_F(LanCmdTest, CommonConfigReportCarriesTheJsonText)
{
    tRfAirModelCfg air{};
    // One model name and the sync value are set. The other names stay empty and must still appear
    // in the text as "".
    air.syncVal = 4;
    snprintf(air.airModelName2, sizeof air.airModelName2, "heat");
    save_rf_air_model_name_cfg(&air);
    int server = net().peer_socket("10.0.0.1", 8206);
    ASSERT_GE(server, 0);
    EXPECT_EQ(ReportCommCfgForAirModelToServer(), 0);
    Bytes got = NetPair::recv_from(server, 2000);
    const std::string text =
        "{ \"configType\": \"Airmodel\", \"syncval\": 4, \"config\": { \"air_model1\": \"\", \"air_model2\": "
        "\"heat\", \"air_model3\": \"\", \"air_model4\": \"\" } }";
    // The whole frame is compared, so spacing and key order of the text are fixed by this test,
    // and no terminating zero may follow the text.
    EXPECT_EQ(got, peer_frame(0x4F, Bytes(text.begin(), text.end())));
    // No server known: nothing leaves.
    SetLanServerIp(0);
    // The result is 0 even with no server, so a caller cannot tell from it that nothing was sent.
    // Silence on the socket is the proof.
    EXPECT_EQ(ReportCommCfgForRecToServer(), 0);
    EXPECT_TRUE(NetPair::recv_from(server, 300).empty());
    close(server);
}

// The handler gets the sender's address but no port, so the answer goes to port 8206 of that
// address. The sender is not the server, which shows this request is open to other hosts.
TEST_F(LanCmdTest, RecorderRequestIsAnsweredToTheSender)
{
    int pc = net().peer_socket("10.0.0.20", 8206);
    cmd(0x4C, {}, "10.0.0.20");
    Bytes got = NetPair::recv_from(pc, 2000);
    EXPECT_EQ(got.size(), 1024u + 17);
    close(pc);
}

TEST_F(LanCmdTest, LinkPcHeartbeatGoesOfflineAtTheSeventhMiss)
{
    // The stored address is deliberately not the one the PC reports from, so that learning it is
    // visible.
    pclink_cfg pc{};
    snprintf(pc.ip, sizeof pc.ip, "10.0.0.99");
    pc.linkage = 1;
    save_linkage_pc_cfg(&pc);
    // The PC's report teaches its address.
    cmd(0xF1, {}, "10.0.0.20", std::string(10, '\0'));
    EXPECT_EQ(std::string(sys_cfg_get_pc_linkage_cfg()->ip), "10.0.0.20");
    // Repeating a known address must print nothing.
    EXPECT_EQ(cmd(0xF1, {}, "10.0.0.20", std::string(10, '\0')), "");
    sys_state_set_magic_id(0x12345678);
    sys_state_set_sys_power(eOS_FALSE);
    // The socket has to be open before the timer runs, or the heartbeat would be lost.
    int rx = net().peer_socket("10.0.0.20", 8206);
    LinkagePcHbTimerProc();
    // The magic id travels low byte first, 0x12345678 as 78 56 34 12, followed by four more bytes.
    EXPECT_EQ(NetPair::recv_from(rx, 2000), peer_frame(0xF0, {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 2}));
    // A wrong magic id or another sender changes nothing; the right one brings it online once.
    cmd(0xF0, {0x79, 0x56, 0x34, 0x12}, "10.0.0.20");
    cmd(0xF0, {0x78, 0x56, 0x34, 0x12}, "10.0.0.9");
    EXPECT_TRUE(take_msgs().empty());
    EXPECT_EQ(IsLinkPcOnLine(), eOS_FALSE);
    cmd(0xF0, {0x78, 0x56, 0x34, 0x12}, "10.0.0.20");
    cmd(0xF0, {0x78, 0x56, 0x34, 0x12}, "10.0.0.20");
    // Two right answers give a single message, because only the change to online is reported.
    EXPECT_EQ(take_msgs(), std::vector<std::string>{"74:0"});
    EXPECT_EQ(IsLinkPcOnLine(), eOS_TRUE);
    // Six unanswered ticks are tolerated and the next call reports offline. The tick sent before
    // the PC answered does not count towards them.
    for (int i = 1; i <= 6; ++i) LinkagePcHbTimerProc();
    EXPECT_TRUE(take_msgs().empty());
    LinkagePcHbTimerProc();
    EXPECT_EQ(take_msgs(), std::vector<std::string>{"75:0"});
    // Once offline, further misses stay quiet, so the manager hears of the loss once.
    LinkagePcHbTimerProc();
    EXPECT_TRUE(take_msgs().empty());
    EXPECT_EQ(IsLinkPcOnLine(), eOS_FALSE);
    // Switched off, nothing is sent.
    while (!NetPair::recv_from(rx, 100).empty()) {
    }
    pc.linkage = 0;
    save_linkage_pc_cfg(&pc);
    LinkagePcHbTimerProc();
    // The switch also holds for a direct send, not just for the timer.
    SendInfoTolinkagePc(2);
    EXPECT_TRUE(NetPair::recv_from(rx, 300).empty());
    close(rx);
}

}  // namespace
