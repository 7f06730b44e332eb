/*
 * Checks the VLAN, PC link and RS485 serial port settings in both directions between JSON and
 * their records. The VLAN and PC link tests work on records held by the test: a report is
 * generated, parsed again and compared byte for byte. The serial port parser also writes its text
 * to a file and passes the result to two store hooks, so its tests use a fixture that logs those
 * calls. The same file is then read back through LoadSerialPortJson.
 */
#include "app/cnt_ctrl_app/server/cfg_json_port.h"

#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "tests/app/cnt_ctrl_app/server/cfg_json/cfg_json_fixture.h"

namespace {

// Bit 0 of member is sfp and bit 1 is port1, so 0x002 reports port1 alone. 0x181 has bits 0, 7 and
// 8, which report sfp, portCentrolController and portPc.
TEST_F(CfgJsonTest, VlanReportAndRoundTrip)
{
    srv_vlan_config v = zeroed<srv_vlan_config>();
    v.vlanNum = 2;
    v.trunkPort = 5;
    v.vlan[0] = {100, 0x181};  // sfp, portCentrolController, portPc
    v.vlan[1] = {4094, 0x002};
    std::string text = printed(GenDevVlanCfgJson(&v));
    EXPECT_EQ(text,
              R"({ "TrunkPort": 1, "config": [ { "id": 100, "sfp": 1, "port1": 0, "port2": 0, "port3": 0, "port4": 0, )"
              R"("port5": 0, "port6": 0, "portCentrolController": 1, "portPc": 1 }, { "id": 4094, "sfp": 0, )"
              R"("port1": 1, "port2": 0, "port3": 0, "port4": 0, "port5": 0, "port6": 0, "portCentrolController": 0, )"
              R"("portPc": 0 } ] })");
    srv_vlan_config back = zeroed<srv_vlan_config>();
    ASSERT_EQ(ParseDevVlanCfg(parse_json(text).get(), &back), 0);
    // Trunk port 5 is reported as 1, so the expected record is adjusted before the comparison.
    v.trunkPort = 1;
    EXPECT_TRUE(same_bytes(back, v));
}

TEST_F(CfgJsonTest, VlanEntriesNullsAndLimits)
{
    srv_vlan_config v;
    // Fills the record with a pattern other than zero, so the zeros expected below must have been
    // written by the parser.
    memset(&v, 0xEE, sizeof v);
    ASSERT_EQ(
        ParseDevVlanCfg(parse_json(R"({"TrunkPort":0,"config":[{"id":10,"port3":2},null,{"id":70000}]})").get(), &v),
        0);
    // A null entry counts and takes a place in the list, with id 0 and no ports.
    EXPECT_EQ(v.vlanNum, 3);
    EXPECT_EQ(v.trunkPort, 0);
    // Any nonzero port value sets the bit: port3 with value 2 gives member 8.
    EXPECT_EQ(v.vlan[0].member, 1u << 3);
    EXPECT_EQ(v.vlan[1].vlan_id, 0);
    EXPECT_EQ(v.vlan[1].member, 0);
    // The id is not range checked but cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(v.vlan[2].vlan_id, 70000 & 0xFFFF);
    EXPECT_EQ(v.vlan[2].member, 0);

    // Five entries are refused as a whole. The sensor and screen parsers, by contrast, keep as
    // many as fit and drop the rest.
    struct Case {
        const char* msg;
        const char* line;
    } bad[] = {
        {R"({"config":[]})", "Error:  get vlan TrunkPort obj error\n"},
        {R"({"TrunkPort":1})", "Error:  get vlan config obj error\n"},
        {R"({"TrunkPort":1,"config":[{"sfp":1}]})", "Error:  get vlan id obj error\n"},
        {R"({"TrunkPort":1,"config":[{"id":1},{"id":2},{"id":3},{"id":4},{"id":5}]})",
         "Error:  vlan config has 5 entries, at most 4 are supported\n"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(captured([&] { return ParseDevVlanCfg(parse_json(c.msg).get(), &v); }), -1) << c.msg;
        EXPECT_EQ(out, c.line);
    }
    EXPECT_EQ(ParseDevVlanCfg(nullptr, &v), -1);
}

TEST_F(CfgJsonTest, PcLinkReportRoundTripAndLimits)
{
    pclink_cfg pc = zeroed<pclink_cfg>();
    strcpy(pc.ip, "192.168.1.50");
    strcpy(pc.mac, "00:11:22:33:44:55");
    // Any nonzero linkage is reported as 1, hence the adjustment before the byte comparison.
    pc.linkage = 9;
    std::string text = printed(GenDevPcLinkCfgJson(&pc));
    EXPECT_EQ(text, R"({ "ip": "192.168.1.50", "mac": "00:11:22:33:44:55", "linkFlag": 1 })");
    pclink_cfg back = zeroed<pclink_cfg>();
    ASSERT_EQ(ParseDevPcLinkCfg(parse_json(text).get(), &back), 0);
    pc.linkage = 1;
    EXPECT_TRUE(same_bytes(back, pc));

    // The last address has 32 characters, one more than the limit of 31.
    struct Case {
        const char* msg;
        const char* line;
    } bad[] = {
        {R"({"mac":"m","linkFlag":1})", "Error:  get pclink ip obj error\n"},
        {R"({"ip":"i","linkFlag":1})", "Error:  get pclink mac obj error\n"},
        {R"({"ip":"i","mac":"m"})", "Error:  get pclink linkFlag obj error\n"},
        {R"({"ip":"0123456789abcdef0123456789abcdef","mac":"m","linkFlag":1})",
         "Error:  pclink ip is longer than 31 bytes\n"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(captured([&] { return ParseDevPcLinkCfg(parse_json(c.msg).get(), &back); }), -1) << c.msg;
        EXPECT_EQ(out, c.line);
    }
}

// Static because the hook lambdas capture nothing. SetUp clears both lists for each test.
struct Rs485Log {
    static std::vector<int> enable;
    static std::vector<SerialPortCfgInfo> cfg;
};
std::vector<int> Rs485Log::enable;
std::vector<SerialPortCfgInfo> Rs485Log::cfg;

// Installs logging hooks before each test and takes them out afterwards, so that tests of other
// fixtures do not reach this log.
class SerialPortTest : public CfgJsonTest {
   protected:
    void SetUp() override
    {
        CfgJsonTest::SetUp();
        StoreHooks hooks = {};
        hooks.setRs485SerialCfgEnable = [](uint8_t able) { Rs485Log::enable.push_back(able); };
        // Stores a copy of the record, so the log does not depend on how long the pointer stays
        // valid.
        hooks.setRs485SerialPortCfg = [](const SerialPortCfgInfo* p) { Rs485Log::cfg.push_back(*p); };
        store_set_hooks(hooks);
        Rs485Log::enable.clear();
        Rs485Log::cfg.clear();
    }
    void TearDown() override { store_set_hooks(StoreHooks{}); }
};

TEST_F(SerialPortTest, SettingsAreStoredAppliedAndLoadedAgain)
{
    // The third entry has no dataBit. That prints an error but does not fail the message, and the
    // second entry is the one that counts.
    auto obj = parse_json(R"({"config":[{"verifySerialOddEven":1,"dataBit":0,"stopBit":0,"baudRate":5},
        {"verifySerialOddEven":2,"dataBit":1,"stopBit":2,"baudRate":11},{"verifySerialOddEven":0}]})");
    SerialPortCfgInfo port = zeroed<SerialPortCfgInfo>();
    EXPECT_EQ(captured([&] { return ParseSrvSerialPortCfgJson(obj.get(), &port); }), 0);
    EXPECT_EQ(out, "Error:  get dataBit obj error\n");
    const SerialPortCfgInfo last = {2, 11, 1, 2};  // the last complete entry
    EXPECT_TRUE(same_bytes(port, last));
    // The whole message text is stored, including the incomplete entry, so a later load goes
    // through the same choice of entry again.
    EXPECT_EQ(root.read(RS485_SERIAL_PORT_JSON_FILE), json_object_to_json_string(obj.get()));
    EXPECT_EQ(Rs485Log::enable, std::vector<int>{1});
    // Two entries were complete, yet the settings were applied once, with the final choice.
    ASSERT_EQ(Rs485Log::cfg.size(), 1u);
    EXPECT_TRUE(same_bytes(Rs485Log::cfg[0], last));

    SerialPortCfgInfo loaded = zeroed<SerialPortCfgInfo>();
    captured([&] {
        LoadSerialPortJson(&loaded);
        return 0;
    });
    EXPECT_TRUE(same_bytes(loaded, last));

    // An empty list: "null", switched off, cleared.
    EXPECT_EQ(ParseSrvSerialPortCfgJson(parse_json(R"({"config":[]})").get(), &port), 0);
    EXPECT_EQ(root.read(RS485_SERIAL_PORT_JSON_FILE), "null");
    EXPECT_EQ(Rs485Log::enable, (std::vector<int>{1, 0}));
    EXPECT_TRUE(same_bytes(port, zeroed<SerialPortCfgInfo>()));
    EXPECT_TRUE(same_bytes(Rs485Log::cfg.back(), zeroed<SerialPortCfgInfo>()));
    // Loading the stored null leaves the caller's record as it was and does not clear it.
    SerialPortCfgInfo kept = {1, 2, 3, 4};
    LoadSerialPortJson(&kept);
    EXPECT_TRUE(same_bytes(kept, SerialPortCfgInfo{1, 2, 3, 4}));
}

TEST_F(SerialPortTest, OversizedAndBrokenTextsChangeNothing)
{
    root.write(RS485_SERIAL_PORT_JSON_FILE, "{\"config\":[");
    SerialPortCfgInfo kept = {1, 2, 3, 4};
    captured([&] {
        LoadSerialPortJson(&kept);
        return 0;
    });
    EXPECT_EQ(out, "Error:  can't get parsed json object in function:LoadSerialPortJson\n");
    EXPECT_TRUE(same_bytes(kept, SerialPortCfgInfo{1, 2, 3, 4}));

    // The padding alone has 1000 characters, and the config part takes the text over 1023 bytes
    // although its settings are valid.
    std::string big = R"({"config":[{"verifySerialOddEven":1,"dataBit":0,"stopBit":0,"baudRate":5}],"pad":")" +
                      std::string(1000, 'p') + "\"}";
    EXPECT_EQ(captured([&] { return ParseSrvSerialPortCfgJson(parse_json(big).get(), &kept); }), -1);
    EXPECT_EQ(out, "Error:  serialPort is longer than 1023 bytes, the RS485 settings stay\n");
    // The unreadable text from the start of the test is still there, so the refusal came before
    // any write.
    EXPECT_EQ(root.read(RS485_SERIAL_PORT_JSON_FILE), "{\"config\":[");
    EXPECT_TRUE(Rs485Log::enable.empty());
    EXPECT_TRUE(Rs485Log::cfg.empty());
    EXPECT_EQ(ParseSrvSerialPortCfgJson(nullptr, &kept), -1);
}

}  // namespace
