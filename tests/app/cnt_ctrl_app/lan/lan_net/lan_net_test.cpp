// Sending, announcements, the server's online state, discovery, IP setting
// and proxy mode over a real veth pair between two namespaces.
#include <crypt.h>

#include "app/cnt_ctrl_app/lan/dev_discovery.h"
#include "app/cnt_ctrl_app/lan/lan_socket.h"
#include "app/cnt_ctrl_app/lan/srv_announce.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/records/records.h"
#include "tests/app/cnt_ctrl_app/lan/lan_net/lan_net_fixture.h"

namespace {

// Registered while statics are initialised, before the tests start, so the environment is set up
// once ahead of the first test. The framework takes ownership of the object.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new LanNetEnv);

// Each test starts in search mode with no server, offline, and with own address 10.0.0.5.
// Announcements are handed directly to the handler with a claimed sender, while whatever the
// module sends travels through real sockets to the peer. The environment is shared by all tests in
// the process, so a test that alters routes or flags not reset in SetUp has to put them back.
class LanNetTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        SetSrvSearchMode(0);
        SetLanServerIp(0);
        SetDevOnLineFlag(eOS_FALSE);
        sys_state_set_local_ip(0x0A000005);
        // Recorded calls and messages are dropped last, so anything the setters above may have
        // caused is not taken for a result of the test.
        take_hooks();
        take_msgs();
    }
    NetPair& net() { return *LanNetEnv::pair(); }
    TempBoardRoot& root() { return *LanNetEnv::root(); }
    // Runs f with standard output captured; returns what it printed.
    template <typename F>
    static std::string quiet(F f)
    {
        // The framework allows one capture at a time, so calls to quiet must not be nested;
        // announce already uses it.
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
    // Output is discarded here. A test that needs the printed text calls the handler through quiet
    // itself.
    void announce(uint8_t cmd, const char* from, const Bytes& payload = {})
    {
        Bytes f = peer_frame(cmd, payload);
        quiet([&] { ProcAnnounceDatagram(f.data(), f.size(), net_addr(from)); });
    }
};

TEST_F(LanNetTest, SendDataToPeerReachesThePeerAndRefusesBadAddresses)
{
    int rx = net().peer_socket("", 8206);
    ASSERT_GE(rx, 0);
    std::string out = quiet([] {
        const uint8_t p[2] = {1, 2};
        // The any-address, the broadcast address and port 0 are refused without a word. The last
        // of the four calls is the valid one.
        SendDataToPeer(htonl(INADDR_ANY), 8206, 0x4C, p, 2);
        SendDataToPeer(htonl(INADDR_BROADCAST), 8206, 0x4C, p, 2);
        SendDataToPeer(net_addr("10.0.0.9"), 0, 0x4C, p, 2);
        SendDataToPeer(net_addr("10.0.0.9"), 8206, 0x4C, p, 2);
    });
    EXPECT_EQ(out, "");
    std::string from;
    Bytes got = NetPair::recv_from(rx, 2000, &from);
    EXPECT_EQ(got, peer_frame(0x4C, {1, 2}));
    EXPECT_EQ(from, "10.0.0.5");
    // The four calls carry the same payload, so the first frame alone proves little; the silence
    // after it shows that one was sent.
    EXPECT_TRUE(NetPair::recv_from(rx, 200).empty());
    close(rx);
}

TEST_F(LanNetTest, AFailedSendIsRetriedOnANewSocket)
{
    int rx = net().peer_socket("", 8206);
    ASSERT_GE(rx, 0);
    ASSERT_EQ(system(("ip -n " + net().ctl() + " route del default").c_str()), 0);
    std::string out = quiet([] { SendDataToPeer(net_addr("192.0.2.1"), 8206, 0x4C, nullptr, 0); });
    // Just the start of the line is compared, as the rest depends on the system's error.
    EXPECT_EQ(out.rfind("Error:  SendDataToPeer failed error:", 0), 0u) << out;
    // The route has to come back, because the namespace is shared and the gateway test reads this
    // address from it.
    ASSERT_EQ(system(("ip -n " + net().ctl() + " route add default via 10.0.0.254").c_str()), 0);
    // The peer is on the local subnet. The earlier failure must leave the send path usable, with
    // no error printed this time.
    out = quiet([] { SendDataToPeer(net_addr("10.0.0.9"), 8206, 0x4C, nullptr, 0); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(NetPair::recv_from(rx, 2000), peer_frame(0x4C, {}));
    close(rx);
}

TEST_F(LanNetTest, SendDataToServerNeedsServerAndOwnAddress)
{
    int rx = net().peer_socket("10.0.0.1", 8206);
    ASSERT_GE(rx, 0);
    SendDataToServer(0x4F, nullptr, 0);  // no server known
    SetLanServerIp(net_addr("10.0.0.1"));
    sys_state_set_local_ip(0);
    SendDataToServer(0x4F, nullptr, 0);  // no own address
    // One wait covers both refused calls, since a frame from either would be seen here.
    EXPECT_TRUE(NetPair::recv_from(rx, 300).empty());
    sys_state_set_local_ip(0x0A000005);
    // With both addresses known, the same call goes through.
    SendDataToServer(0x4F, nullptr, 0);
    EXPECT_EQ(NetPair::recv_from(rx, 2000), peer_frame(0x4F, {}));
    close(rx);
}

TEST_F(LanNetTest, SearchModeFollowsTheFirstServerUntilItIsForgotten)
{
    announce(0x20, "10.0.0.1");
    EXPECT_EQ(GetLanServerIp(), net_addr("10.0.0.1"));
    // The same server is kept in two forms: network order for the LAN module and a host-order
    // number in the system state.
    EXPECT_EQ(sys_state_get_server_ip(), 0x0A000001u);
    // Learning a server while offline also starts MQTT towards it.
    EXPECT_EQ(take_hooks(), std::vector<std::string>{"mqtt(0,10.0.0.1,8883)"});
    // A second server is ignored while the first is known.
    announce(0x20, "10.0.0.2");
    EXPECT_EQ(GetLanServerIp(), net_addr("10.0.0.1"));
    EXPECT_TRUE(take_hooks().empty());
    // Offline forgets it in search mode; the next announcement teaches again.
    SetDevOnLineFlag(eOS_FALSE);
    EXPECT_EQ(GetLanServerIp(), 0u);
    // Going online first separates the two effects: the announcement below still teaches the
    // address but must not start MQTT.
    SetDevOnLineFlag(eOS_TRUE);
    announce(0x20, "10.0.0.2");
    EXPECT_EQ(GetLanServerIp(), net_addr("10.0.0.2"));
    EXPECT_TRUE(take_hooks().empty()) << "no MQTT start while the server is online";
    // Online with the sniffer reconnection flagged forgets it too.
    sys_state_set_connect_for_sniffer_flag(eOS_TRUE);
    SetDevOnLineFlag(eOS_TRUE);
    EXPECT_EQ(GetLanServerIp(), 0u);
    // SetUp does not reset this flag, so leaving it set would disturb later tests.
    sys_state_set_connect_for_sniffer_flag(eOS_FALSE);
}

TEST_F(LanNetTest, ShortAndZeroAddressAnnouncementsChangeNothing)
{
    // Just the header: the command byte at index 4 is missing.
    const Bytes four = {0x68, 0x0C, 0x00, 0x68};
    quiet([&] { ProcAnnounceDatagram(four.data(), four.size(), net_addr("10.0.0.1")); });
    // A relayed announcement needs bytes 13 to 16.
    Bytes relayed(16, 0);
    relayed[4] = 0x29;
    quiet([&] { ProcAnnounceDatagram(relayed.data(), relayed.size(), net_addr("10.0.0.1")); });
    // A relayed announcement naming 0.0.0.0 teaches nothing.
    Bytes zero = peer_frame(0x29, {0, 0});
    memset(zero.data() + 13, 0, 4);
    quiet([&] { ProcAnnounceDatagram(zero.data(), zero.size(), net_addr("10.0.0.1")); });
    EXPECT_EQ(GetLanServerIp(), 0u);
    EXPECT_TRUE(take_hooks().empty());
}

TEST_F(LanNetTest, FixedModeRelaysOnlyTheFixedServer)
{
    SetSrvSearchMode(1);
    SetLanServerIp(net_addr("10.0.0.1"));
    // The group is joined before the announcement, or the relayed frame would be missed.
    int group = net().peer_socket("", 7805, "231.10.5.84");
    ASSERT_GE(group, 0);
    // The same frame from another host must not be relayed, so the sender's address decides.
    announce(0x28, "10.0.0.2", {0xAA, 0xBB});
    EXPECT_TRUE(NetPair::recv_from(group, 300).empty());
    announce(0x28, "10.0.0.1", {0xAA, 0xBB});
    Bytes got = NetPair::recv_from(group, 2000);
    ASSERT_EQ(got.size(), 19u);
    EXPECT_EQ(got[4], 0x29);
    // The relay writes the server's address over bytes 13 to 16, which replaces the last two id
    // bytes and AA BB.
    EXPECT_EQ(Bytes(got.begin() + 13, got.begin() + 17), Bytes({10, 0, 0, 1}));
    // The result 14 is the length field, 12 + 2. It shows that the checksum was renewed after the
    // bytes were changed.
    EXPECT_EQ(ValidateData(got.data(), got.size()), 14);
    // A 41 naming the fixed server is its announcement and is not relayed again.
    quiet([&] { ProcAnnounceDatagram(got.data(), got.size(), net_addr("10.0.0.9")); });
    EXPECT_TRUE(NetPair::recv_from(group, 300).empty());
    EXPECT_EQ(GetLanServerIp(), net_addr("10.0.0.1"));
    EXPECT_TRUE(take_hooks().empty());
    close(group);
}

TEST_F(LanNetTest, UpkeepForgetsAServerNotOnlineAndFollowsTheOwnAddress)
{
    sys_state_set_local_ip(0);
    sys_state_set_server_ip(0x0A000001);
    std::string out = quiet([] { AnnounceTimerProc(); });
    EXPECT_NE(out.find("localIp is:0xa000005"), std::string::npos) << out;
    EXPECT_EQ(sys_state_get_local_ip(), 0x0A000005u);
    // The order is part of the check: the state is published before MQTT is started again.
    EXPECT_EQ(take_hooks(), (std::vector<std::string>{"PubDevOnlineSt", "PubDeviceAllStateToServer",
                                                      "CntCtrlSendCntLocalInfoCmd", "mqtt(0,10.0.0.1,8883)"}));
    // Online resets the count; offline, the second call on forgets a learned server.
    SetDevOnLineFlag(eOS_TRUE);
    quiet([] { AnnounceTimerProc(); });
    announce(0x20, "10.0.0.1");
    SetDevOnLineFlag(eOS_FALSE);
    // Going offline in search mode has just cleared the server, so it is set again for the count
    // to act on.
    SetLanServerIp(net_addr("10.0.0.1"));
    // The first offline call merely counts.
    quiet([] { AnnounceTimerProc(); });
    EXPECT_EQ(GetLanServerIp(), net_addr("10.0.0.1"));
    quiet([] { AnnounceTimerProc(); });
    EXPECT_EQ(GetLanServerIp(), 0u);
    // Fixed mode keeps it.
    SetSrvSearchMode(1);
    SetLanServerIp(net_addr("10.0.0.1"));
    // This is the third offline call in a row, past the point where search mode forgot the server.
    quiet([] { AnnounceTimerProc(); });
    EXPECT_EQ(GetLanServerIp(), net_addr("10.0.0.1"));
    EXPECT_TRUE(take_hooks().empty());
}

TEST_F(LanNetTest, GatewayComesFromTheRoutingTable)
{
    // Starts at a value that is not the answer, so a call that returned 0 without writing would be
    // noticed.
    uint32_t gw = 1;
    ASSERT_EQ(get_gateway(&gw), 0);
    EXPECT_EQ(gw, 0x0A0000FEu);
    uint32_t ip = 0, mask = 0;
    ASSERT_EQ(get_host_info(&ip, &mask), 0);
    EXPECT_EQ(ip, 0x0A000005u);
    EXPECT_EQ(mask, 0xFFFFFF00u);
}

TEST_F(LanNetTest, DiscoveryOnTheGroupIsAnsweredOnTheGroup)
{
    // Loads the MAC from the address file the environment wrote. It ends the reply checked below.
    LanLoadDevMac();
    int group = net().peer_socket("", 7806, "231.10.5.84");
    ASSERT_GE(group, 0);
    announce(0x81, "10.0.0.9");
    Bytes got = NetPair::recv_from(group, 2000);
    // The payload is 146 bytes: with 17 of framing that makes 163, and with 12 the 158 in the
    // length field.
    ASSERT_EQ(got.size(), 163u);
    EXPECT_EQ(got[4], 0x82);
    EXPECT_EQ(ValidateData(got.data(), got.size()), 158);
    const uint8_t* p = got.data() + 15;
    // From payload offset 128 come own address, mask and gateway with 4 bytes each, then the
    // 6-byte MAC.
    EXPECT_EQ(Bytes(p + 128, p + 146), Bytes({10, 0, 0, 5, 255, 255, 255, 0, 10, 0, 0, 254, 2, 0, 0, 0, 1, 0}));
    close(group);
}

TEST_F(LanNetTest, EchoComesBackUnchanged)
{
    int rx = net().peer_socket("10.0.0.20", 7806);
    int tx = net().peer_socket("10.0.0.20", 0);
    ASSERT_GE(rx, 0);
    // The length bytes do not fit these six bytes and there is no checksum or end byte, so an echo
    // is returned without a frame check. It goes to port 7806 of the sender.
    const Bytes echo = {0x68, 0x01, 0x02, 0x68, 0x91, 0x55};
    quiet([&] { ProcAnnounceDatagram(echo.data(), echo.size(), net_addr("10.0.0.20")); });
    EXPECT_EQ(NetPair::recv_from(rx, 2000), echo);
    close(rx);
    close(tx);
}

// The IP setting against the web password file.
class LanIpCfgTest : public LanNetTest {
   protected:
    // Adds a password file for "admin" and a known network record to the base state. The board
    // root outlives a test, so these files are written anew each time.
    void SetUp() override
    {
        LanNetTest::SetUp();
        // crypt_r needs its work area zeroed before the first use.
        crypt_data cd{};
        const std::string hash = crypt_r("s3cret", "ab", &cd);
        root().write("/opt/smp86xx/usr/etc/boa/www.passwd", "admin:" + hash + "\n");
        // The result is ignored on purpose: from the second test on, the directory and the link
        // below already exist.
        mkdir(root().at("/etc").c_str(), 0755);
        // The target is relative, so the link leads to the board root's own /opt and not to that
        // of the host.
        symlink("../opt/smp86xx/usr/etc/boa", root().at("/etc/boa").c_str());
        const uint32_t old[4] = {0x0A000005, 0xFFFFFF00, 0x0A0000FE, 0x0A000001};
        root().write(REC_PATH_NET, std::string(reinterpret_cast<const char*>(old), sizeof old));
        unlink(root().at("/run/actions.log").c_str());
    }
    // Credentials travel in 16-byte fields padded with zeros. A text of 16 or more bytes fills the
    // field and leaves no terminator.
    static Bytes field(const std::string& s)
    {
        Bytes b(16, 0);
        memcpy(b.data(), s.data(), std::min<size_t>(s.size(), 16));
        return b;
    }
    // Sends a 131 and returns the reply byte heard on the group (-1: none).
    int ip_cfg(const std::string& user, const std::string& pass, const std::string& id = kDevId)
    {
        // The group is joined before the request is handled, because the reply is sent from within
        // the call.
        int group = net().peer_socket("", 7806, "231.10.5.84");
        Bytes payload = cat({field(user), field(pass), be32(0xC0A80132), be32(0xFFFFFF00), be32(0xC0A80101)});
        Bytes f = peer_frame(0x83, payload, id);
        quiet([&] { ProcAnnounceDatagram(f.data(), f.size(), net_addr("10.0.0.9")); });
        // For a foreign id silence is expected, so the wait is kept short.
        Bytes got = NetPair::recv_from(group, id == kDevId ? 2000 : 300);
        close(group);
        // A reply is 17 bytes of framing and one result byte, which sits at index 15.
        if (got.size() != 18 || got[4] != 0x84) return -1;
        return got[15];
    }
    std::string netcfg() { return root().read(REC_PATH_NET); }
    std::string actions() { return root().read("/run/actions.log"); }
};

TEST_F(LanIpCfgTest, RightPasswordStoresAndReboots)
{
    EXPECT_EQ(ip_cfg("admin", "s3cret"), 0);
    // Address, mask and gateway are replaced; the server word from SetUp stays.
    const uint32_t want[4] = {0xC0A80132, 0xFFFFFF00, 0xC0A80101, 0x0A000001};
    EXPECT_EQ(netcfg(), std::string(reinterpret_cast<const char*>(want), sizeof want));
    EXPECT_EQ(actions(), "reboot\n");
}

TEST_F(LanIpCfgTest, WrongCredentialsAnswerOneAndChangeNothing)
{
    const std::string before = netcfg();
    // The rows cover a name in the wrong case, a password cut short, an empty one, an unknown
    // user, and the right password with text added until all 16 bytes are used. The last would
    // pass if just the beginning were compared.
    struct Case {
        const char* user;
        std::string pass;
    } cases[] = {{"Admin", "s3cret"},
                 {"admin", "s3cre"},
                 {"admin", ""},
                 {"root", "s3cret"},
                 {"admin", std::string("s3cret") + std::string(10, 'x')}};
    for (const auto& c : cases) EXPECT_EQ(ip_cfg(c.user, c.pass), 1) << c.user << "/" << c.pass;
    // Another controller's request gets no answer from this one.
    EXPECT_EQ(ip_cfg("admin", "s3cret", "2899999999"), -1);
    // A malformed password file refuses.
    root().write("/opt/smp86xx/usr/etc/boa/www.passwd", "admin\n");
    EXPECT_EQ(ip_cfg("admin", "s3cret"), 1);
    // Checked once at the end, for all the refused requests together.
    EXPECT_EQ(netcfg(), before);
    EXPECT_EQ(actions(), "");
}

TEST_F(LanNetTest, ProxyFrameIsAnsweredToThePcRepeatedAndTheGroupRelayed)
{
    LanLoadDevMac();
    int pc = net().peer_socket("10.0.0.20", 7806);
    int group = net().peer_socket("10.0.0.9", 7805, "231.10.5.84");
    ASSERT_GE(pc, 0);
    ASSERT_GE(group, 0);
    const Bytes inner = peer_frame(0x81, {});
    // The wrapper holds the inner length in bytes 5 and 6, high byte first, and the inner frame
    // from byte 7. An inner frame without payload is 17 bytes long.
    Bytes outer = {0x68, 0x00, 0x00, 0x68, 0x90, 0x00, static_cast<uint8_t>(inner.size())};
    outer.insert(outer.end(), inner.begin(), inner.end());
    std::string out = quiet([&] { ProcAnnounceDatagram(outer.data(), outer.size(), net_addr("10.0.0.20")); });
    EXPECT_NE(out.find("save sniffer_ip:10.0.0.20"), std::string::npos);
    EXPECT_EQ(GetDevProxyMode(), eDEV_PROXY_MODE);
    // The answer to the wrapped discovery goes to the PC itself, while the unwrapped frame is
    // repeated on the group for the neighbours.
    Bytes answer = NetPair::recv_from(pc, 2000);
    ASSERT_EQ(answer.size(), 163u);
    EXPECT_EQ(answer[4], 0x82);
    EXPECT_EQ(NetPair::recv_from(group, 2000), inner);
    // A neighbour's answer on the group goes to the sniffer.
    const Bytes neighbour = {0x68, 0x0C, 0x00, 0x68, 0x82, 1, 2, 3};
    ProcSniffRelayDatagram(neighbour.data(), neighbour.size());
    EXPECT_EQ(NetPair::recv_from(pc, 2000), neighbour);
    // A truncated wrapper (L beyond the datagram) does nothing.
    Bytes cut(outer.begin(), outer.end() - 1);
    quiet([&] { ProcAnnounceDatagram(cut.data(), cut.size(), net_addr("10.0.0.20")); });
    EXPECT_TRUE(NetPair::recv_from(group, 300).empty());
    // The fourth upkeep step without a proxy frame ends the mode.
    quiet([] {
        for (int i = 0; i < 3; ++i) SniffProxyUpkeep();
    });
    EXPECT_EQ(GetDevProxyMode(), eDEV_PROXY_MODE);
    out = quiet([] { SniffProxyUpkeep(); });
    EXPECT_EQ(out, "proxy timeout, reset sniffer_ip\n");
    EXPECT_EQ(GetDevProxyMode(), eDEV_NORMAL_MODE);
    // With the mode over there is no sniffer to send to, so the same neighbour frame that was
    // passed on before is dropped.
    ProcSniffRelayDatagram(neighbour.data(), neighbour.size());
    EXPECT_TRUE(NetPair::recv_from(pc, 300).empty());
    close(pc);
    close(group);
}

}  // namespace
