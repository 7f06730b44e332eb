// VLAN settings: the server's list and the web pages' table to the panel, the
// stored list and the side file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/vlan_cfg.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "lib/records/records.h"
#include "tests/support/temp_board_root.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The messages the panel would get, oldest first. The hook lambdas capture nothing and reach the
// list through this static.
std::vector<Bytes>& panel()
{
    static std::vector<Bytes> p;
    return p;
}

class VlanCfgTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        panel().clear();
        LanHooks h = {};
        // The panel payload: command, then the data.
        h.CntCtrlSendVlanCfgToPanel = [](const uint8_t* p, uint32_t n) {
            // The hook gets the data without its command, so the command byte is put in front
            // here. 0x33 for a table and 0x34 for a reset let the tests tell the two calls apart
            // in one list.
            Bytes b = {0x33};
            b.insert(b.end(), p, p + n);
            panel().push_back(b);
        };
        h.CntCtrlSendVlanResetfoToPanel = [] { panel().push_back({0x34}); };
        lan_set_hooks(h);
        // The default for the tests here; those for a board with an SFP port set 7 themselves.
        CntSetBoardVersion(6);  // VLAN switch without SFP port
    }
    void TearDown() override { lan_set_hooks(LanHooks{}); }
    bool exists(const char* abs) { return access(root_.at(abs).c_str(), F_OK) == 0; }
    TempBoardRoot root_;
};

// Bits of the port map, as the side file below shows them: bit 0 is the SFP port, bit 1 port0 and
// bit 8 pc_port. VLAN 10 therefore has the SFP port and port0, VLAN 20 the SFP port and pc_port.
// trunkPort 1 makes the SFP port the trunk, which both share.
srv_vlan_config two_vlans()
{
    srv_vlan_config c{};
    c.vlanNum = 2;
    c.trunkPort = 1;
    c.vlan[0] = {10, 0x0003};
    c.vlan[1] = {20, 0x0101};
    return c;
}

// After the command come 12 PVIDs of two bytes, low byte first, then 6 bytes per VLAN: the id and
// 32 bits of port codes, two bits per port from port 0 up. Code 1 is an untagged member, 2 a
// tagged one, 3 no member. VLAN 10 has F4 FF 0B 00: F4 gives port 0 code 0, port 1 code 1 and
// ports 2 and 3 code 3; 0B gives port 8 code 3 and port 9, the SFP port, code 2.
const Bytes kNoSfpTable = {0x33, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A,
                           0x00, 0xF4, 0xFF, 0x0B, 0x00, 0x14, 0x00, 0xFC, 0xF7, 0x0B, 0x00};

TEST_F(VlanCfgTest, ServerListBecomesTheTableTheStoredListAndTheSideFile)
{
    const srv_vlan_config c = two_vlans();
    ProcSrvSetVlanCfg(&c);
    ASSERT_EQ(panel().size(), 1u);
    EXPECT_EQ(panel()[0], kNoSfpTable);
    const std::string stored = root_.read(REC_PATH_VLAN);
    // The stored record is the count, the trunk and four slots of id and map, low byte first: 2 +
    // 4 * 4 = 18 bytes, the two unused slots zero. The literal needs its length of 10 because it
    // contains zero bytes.
    EXPECT_EQ(stored, std::string("\x02\x01\x0A\x00\x03\x00\x14\x00\x01\x01", 10) + std::string(8, '\0'));
    // The port values are the same codes as in the panel table. The shared SFP trunk is "2" in
    // both VLANs, and its PVID is 10, the id of the first.
    EXPECT_EQ(root_.read(REC_PATH_VLAN_JSON),
              std::string("{\"vlan_cfg\":[{\"vlan_id\":\"10\",\"sfp_port\":\"2\",\"port0\":\"1\",\"port1\":\"3\","
                          "\"port2\":\"3\",\"port3\":\"3\",\"port4\":\"3\",\"port5\":\"3\",\"pc_port\":\"3\","
                          "\"core_port\":\"3\",},{\"vlan_id\":\"20\",\"sfp_port\":\"2\",\"port0\":\"3\","
                          "\"port1\":\"3\",\"port2\":\"3\",\"port3\":\"3\",\"port4\":\"3\",\"port5\":\"3\","
                          "\"pc_port\":\"1\",\"core_port\":\"3\",},],\"port_pvid\":{\"sfp_port_pvid\":\"10\","
                          "\"port0_pvid\":\"10\",\"port1_pvid\":\"0\",\"port2_pvid\":\"0\",\"port3_pvid\":\"0\","
                          "\"port4_pvid\":\"0\",\"port5_pvid\":\"0\",\"pc_port_pvid\":\"20\",\"core_port_pvid\":\"0\"},"
                          "\"trunkPort\":\"sfp\"}") +
                  '\0');

    // The same list again changes nothing.
    ProcSrvSetVlanCfg(&c);
    // The unchanged list is recognised and the panel is left alone; the count stays at 1.
    EXPECT_EQ(panel().size(), 1u);

    // No VLANs: the switch is reset and both files go.
    srv_vlan_config none{};
    ProcSrvSetVlanCfg(&none);
    ASSERT_EQ(panel().size(), 2u);
    // A reset is the command alone, without a table.
    EXPECT_EQ(panel()[1], Bytes{0x34});
    EXPECT_FALSE(exists(REC_PATH_VLAN));
    EXPECT_FALSE(exists(REC_PATH_VLAN_JSON));
    ProcSrvSetVlanCfg(&none);
    EXPECT_EQ(panel().size(), 2u) << "no VLANs after none: nothing";
}

TEST_F(VlanCfgTest, SfpBoardGetsItsPortOrderAndTheFixedPort)
{
    CntSetBoardVersion(7);
    const srv_vlan_config c = two_vlans();
    ProcSrvSetVlanCfg(&c);
    ASSERT_EQ(panel().size(), 1u);
    const Bytes& t = panel()[0];
    ASSERT_EQ(t.size(), 1u + 24 + 12);
    // Compared with the board without an SFP port, the PVID 20 of pc_port moves from port 5 to
    // port 6, and port 7 gets the fixed PVID 1.
    const uint16_t pvids[12] = {0, 10, 0, 0, 0, 0, 20, 1, 0, 10, 0, 0};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(t[1 + 2 * k] | t[2 + 2 * k] << 8, pvids[k]) << "pvid " << k;
    // The second VLAN starts at 1 + 24 + 6 = 31. DF in place of F7 is the same shift by one port:
    // code 1 now sits in bits 4 and 5, port 6, rather than in bits 2 and 3, port 5.
    EXPECT_EQ(Bytes(t.begin() + 31, t.end()), Bytes({0x14, 0x00, 0xFC, 0xDF, 0x0B, 0x00}));
    // Port 7 is never a member; port 0 stays unused.
    EXPECT_EQ(t[25 + 3] >> 6, 3);
    // An entry starts at byte 25 with two id bytes, so byte 27 holds the codes of ports 0 to 3 and
    // byte 28 those of ports 4 to 7, port 7 in its top two bits.
    EXPECT_EQ(t[25 + 2] & 3, 0);
}

TEST_F(VlanCfgTest, TrunkCodesAndPvidsFollowHowManyVlansHoldTheTrunk)
{
    // m0 and m1 are the port maps of VLAN 10 and VLAN 20; the rest is what the table should hold
    // for the SFP port and for port 1. A trunk is tagged when more than one VLAN holds it. In the
    // last case just VLAN 10 does, so its code is 1 as for an ordinary member.
    struct Case {
        const char* name;
        uint8_t num, trunk;
        uint16_t m0, m1;
        uint16_t sfpPvid, port1Pvid;
        uint8_t sfpCode0, sfpCode1, port1Code0, port1Code1;
    };
    const Case cases[] = {
        // SFP trunk in both: tagged in both, PVID of the first.
        {"sfp trunk shared", 2, 1, 0x0005, 0x0009, 10, 0, 2, 2, 3, 3},
        // Port 1 is the trunk: the SFP port is an ordinary member, the later VLAN's PVID.
        {"port1 trunk", 2, 0, 0x0001, 0x0001, 20, 0, 1, 1, 3, 3},
        // Port 1 trunk in both: tagged, first id.
        {"port1 trunk shared", 2, 0, 0x0002, 0x0002, 0, 10, 3, 3, 2, 2},
        // 7 counts as 4 (two of them empty maps).
        {"count above four", 7, 1, 0x0001, 0x0000, 10, 0, 1, 3, 3, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        panel().clear();
        // A list equal to the stored one is skipped, so each case starts without a stored list and
        // must reach the panel.
        unlink(root_.at(REC_PATH_VLAN).c_str());
        srv_vlan_config c{};
        c.vlanNum = k.num;
        c.trunkPort = k.trunk;
        c.vlan[0] = {10, k.m0};
        c.vlan[1] = {20, k.m1};
        c.vlan[2] = {30, 0};
        c.vlan[3] = {40, 0};
        ProcSrvSetVlanCfg(&c);
        ASSERT_EQ(panel().size(), 1u);
        const Bytes& t = panel()[0];
        // The expected number of entries, with the same upper limit of 4 as the code under test: a
        // count of 7 gives 1 + 24 + 24 = 49 bytes.
        const size_t n = k.num > 4 ? 4 : k.num;
        ASSERT_EQ(t.size(), 1 + 24 + 6 * n);
        // Byte offset 18 in the PVID part is port 9, the SFP port here; offset 2 below is port 1.
        EXPECT_EQ(t[1 + 18] | t[2 + 18] << 8, k.sfpPvid);
        EXPECT_EQ(t[1 + 2] | t[2 + 2] << 8, k.port1Pvid);
        // Puts the 32 code bits of entry e together, low byte first, skipping its two id bytes.
        // Port p is then at bit 2 * p: shift 18 for port 9 and shift 2 for port 1.
        auto codes = [&](int e) {
            return static_cast<uint32_t>(t[27 + 6 * e] | t[28 + 6 * e] << 8 | t[29 + 6 * e] << 16 |
                                         t[30 + 6 * e] << 24);
        };
        EXPECT_EQ((codes(0) >> 18) & 3, k.sfpCode0);
        EXPECT_EQ((codes(1) >> 18) & 3, k.sfpCode1);
        EXPECT_EQ((codes(0) >> 2) & 3, k.port1Code0);
        EXPECT_EQ((codes(1) >> 2) & 3, k.port1Code1);
        // The stored count is the limited one too, so 7 is kept as 4.
        EXPECT_EQ(root_.read(REC_PATH_VLAN)[0], static_cast<char>(n));
    }
}

TEST_F(VlanCfgTest, WebTablesAreBoundedBeforeTheyReachThePanel)
{
    // Five whole entries and 3 bytes of a sixth, 57 bytes, so that both the limit of four entries
    // and the cut-off of a partial one are met.
    Bytes table(24 + 6 * 5 + 3);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
    testing::internal::CaptureStdout();
    // One byte short of the PVID part, so nothing may reach the panel.
    ProcWebVlanCfg(table.data(), 23);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(panel().empty());
    EXPECT_EQ(out.rfind("Error:  ", 0), 0u) << out;
    // 35 bytes hold 24 + 6 and 5 left over, which are dropped: the panel gets 30.
    ProcWebVlanCfg(table.data(), 24 + 6 + 5);  // one whole entry
    ProcWebVlanCfg(table.data(), table.size());
    ASSERT_EQ(panel().size(), 2u);
    EXPECT_EQ(panel()[0].size(), 1u + 30);
    EXPECT_EQ(panel()[1].size(), 1u + 48);
    // On this board the bytes pass unchanged; just the length is cut, from 57 to 24 + 4 * 6 = 48.
    EXPECT_EQ(Bytes(panel()[1].begin() + 1, panel()[1].end()), Bytes(table.begin(), table.begin() + 48));

    // On an SFP board: port 7 PVID 1 and code 3 in every entry.
    CntSetBoardVersion(7);
    panel().clear();
    ProcWebVlanCfg(table.data(), 24 + 6 * 3);
    ASSERT_EQ(panel().size(), 1u);
    const Bytes& t = panel()[0];
    // PVID 7 is at offset 14 and held 14 and 15 from the counting pattern, so the 1 shows that the
    // fixed port is written over what the page sent.
    EXPECT_EQ(t[1 + 14] | t[2 + 14] << 8, 1);
    // The top two bits of each entry's fourth byte are port 7; code 3 keeps it out of the VLAN.
    for (int e = 0; e < 3; ++e) EXPECT_EQ(t[25 + 6 * e + 3] >> 6, 3) << "entry " << e;
}

}  // namespace
