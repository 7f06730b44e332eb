/*
 * Turns VLAN settings into the table the panel's switch takes, and keeps the stored list and the
 * JSON side file in step with it. A server list is clamped, compared with the stored one, saved,
 * expanded into a table and passed to ProcWebVlanCfg, the same path a ready-made table enters
 * directly. That function reorders the ports on SFP boards just before sending, so the rest of the
 * code works in the one table order of VlanPort.
 */
#include "app/cnt_ctrl_app/lan/vlan_cfg.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include <filesystem>

#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// Ports in the table's PVID order; the member code of port k sits at bits
// 2k..2k+1 of the entry's two code words (word at 2, then word at 4).
enum VlanPort : int {
    P_PORT0 = 0,
    P_PORT1,
    P_PORT2,
    P_PORT3,
    P_PORT4,
    P_PC,
    P_PORT5,
    P_PORT6,
    P_CORE,
    P_SFP,
    P_RES2,
    P_RES,
    P_NUM
};

// Member bit b of the server's map names port kMemberPort[b].
constexpr VlanPort kMemberPort[9] = {P_SFP, P_PORT1, P_PORT2, P_PORT3, P_PORT4, P_PORT6, P_PORT5, P_CORE, P_PC};
// Bits of the member map, not port numbers: the trunk is the SFP port or port 1, and kMemberPort
// turns the bit into the port.
constexpr int kTrunkSfpBit = 0;
constexpr int kTrunkPort1Bit = 1;

// Two-bit membership codes. Code 0 is what remains for a port that nobody sets, such as P_PORT0 in
// a table built from the server's list.
constexpr uint8_t CODE_UNTAGGED = 1;
constexpr uint8_t CODE_TAGGED = 2;
constexpr uint8_t CODE_NOT_MEMBER = 3;

// The board table of SFP boards: board port j is taken from table port
// kBoardFrom[j]; -1 none, -2 the fixed port (PVID 1, not a member).
constexpr int kBoardNone = -1;
constexpr int kBoardFixed = -2;
// Read by position: board port 2 takes its settings from P_PORT4, board port 3 from P_PORT2, and
// board port 7 is the fixed one.
constexpr int kBoardFrom[P_NUM] = {kBoardNone, P_PORT1,     P_PORT4, P_PORT2, P_PORT6,    P_PORT3,
                                   P_PC,       kBoardFixed, P_CORE,  P_SFP,   kBoardNone, kBoardNone};

// Both code words are joined into one 32-bit value, the word at 2 in the low half, so a port needs
// no choice of word. P_SFP is 9 and uses bits 18..19, which are bits 2..3 of the word at 4.
struct VlanEntry {
    uint16_t vlanid = 0;
    uint32_t codes = 0;
    uint8_t code(int port) const { return static_cast<uint8_t>((codes >> (2 * port)) & 3u); }
    void set_code(int port, uint8_t c)
    {
        // The old two bits are cleared first, as OR alone would turn code 1 into 3 when 2 is set.
        codes = (codes & ~(3u << (2 * port))) | (static_cast<uint32_t>(c) << (2 * port));
    }
};

struct VlanTable {
    uint16_t pvid[P_NUM] = {};
    VlanEntry entry[VLAN_MAX_NUM];
};

uint16_t get_le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void put_le16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Reads n entries without a length check: the caller keeps n at VLAN_MAX_NUM or below and supplies
// 24 + 6 * n bytes.
VlanTable table_from_bytes(const uint8_t* p, uint32_t n)
{
    VlanTable t;
    for (int k = 0; k < P_NUM; ++k) t.pvid[k] = get_le16(p + 2 * k);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = p + VLAN_TABLE_HEAD_LEN + VLAN_ENTRY_LEN * i;
        t.entry[i].vlanid = get_le16(e);
        t.entry[i].codes = get_le16(e + 2) | static_cast<uint32_t>(get_le16(e + 4)) << 16;
    }
    return t;
}

// The first 24 + 6 x n bytes of the table.
std::array<uint8_t, VLAN_TABLE_LEN> table_bytes(const VlanTable& t, uint32_t n)
{
    std::array<uint8_t, VLAN_TABLE_LEN> out{};
    for (int k = 0; k < P_NUM; ++k) put_le16(&out[2 * k], t.pvid[k]);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* e = &out[VLAN_TABLE_HEAD_LEN + VLAN_ENTRY_LEN * i];
        put_le16(e, t.entry[i].vlanid);
        put_le16(e + 2, static_cast<uint16_t>(t.entry[i].codes));
        put_le16(e + 4, static_cast<uint16_t>(t.entry[i].codes >> 16));
    }
    return out;
}

// Each board port pulls its PVID and its codes from the same table port, so the two stay
// consistent. Ports marked kBoardNone keep PVID 0 and code 0.
VlanTable board_table(const VlanTable& t, uint32_t n)
{
    VlanTable b;
    for (int j = 0; j < P_NUM; ++j) {
        const int from = kBoardFrom[j];
        if (from == kBoardFixed) {
            b.pvid[j] = 1;
        } else if (from >= 0) {
            b.pvid[j] = t.pvid[from];
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        b.entry[i].vlanid = t.entry[i].vlanid;
        for (int j = 0; j < P_NUM; ++j) {
            const int from = kBoardFrom[j];
            if (from == kBoardFixed) {
                b.entry[i].set_code(j, CODE_NOT_MEMBER);
            } else if (from >= 0) {
                b.entry[i].set_code(j, t.entry[i].code(from));
            }
        }
    }
    return b;
}

// Lays the list out in a fixed byte order with entry i at 2 + 4 * i, so that two lists can be
// compared with memcmp whatever padding the struct has.
std::array<uint8_t, sizeof(srv_vlan_config)> list_bytes(const srv_vlan_config& c)
{
    std::array<uint8_t, sizeof(srv_vlan_config)> out{};
    out[0] = c.vlanNum;
    out[1] = c.trunkPort;
    for (uint32_t i = 0; i < VLAN_MAX_NUM; ++i) {
        put_le16(&out[2 + 4 * i], c.vlan[i].vlan_id);
        put_le16(&out[4 + 4 * i], c.vlan[i].member);
    }
    return out;
}

// Two passes are needed: whether the trunk is tagged depends on how many VLANs it belongs to,
// which is known only after all were counted. With the SFP trunk, VLAN 10 with members 0x003 and
// VLAN 20 with members 0x005 make P_SFP tagged in both with PVID 10, P_PORT1 untagged in 10, and
// P_PORT2 untagged in 20.
VlanTable table_from_list(const srv_vlan_config& c, uint32_t n)
{
    VlanTable t;
    const int trunkBit = c.trunkPort != 0 ? kTrunkSfpBit : kTrunkPort1Bit;
    const int trunk = kMemberPort[trunkBit];
    uint32_t trunkVlans = 0;
    uint16_t firstTrunkId = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if ((c.vlan[i].member >> trunkBit) & 1u) {
            // The first VLAN in list order, not the lowest id, is remembered for the trunk's PVID.
            if (trunkVlans++ == 0) firstTrunkId = c.vlan[i].vlan_id;
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        VlanEntry& e = t.entry[i];
        e.vlanid = c.vlan[i].vlan_id;
        for (int b = 0; b < 9; ++b) {
            const int port = kMemberPort[b];
            if (((c.vlan[i].member >> b) & 1u) == 0) {
                // Non-members get an explicit code, since a code left at 0 is not the same as "not
                // a member".
                e.set_code(port, CODE_NOT_MEMBER);
            } else if (port == trunk && trunkVlans >= 2) {
                e.set_code(port, CODE_TAGGED);
            } else {
                e.set_code(port, CODE_UNTAGGED);
                // An untagged port takes this VLAN as its PVID; if it is untagged in several, the
                // last in the list stays.
                t.pvid[port] = c.vlan[i].vlan_id;
            }
        }
    }
    // The tagged branch sets no PVID, so a trunk in two or more VLANs gets it here. A trunk in a
    // single VLAN is untagged and already has one.
    if (trunkVlans >= 2) t.pvid[trunk] = firstTrunkId;
    return t;
}

void remove_board_file(const char* absPath)
{
    // The error code overload keeps a failed removal from throwing; the result is dropped.
    std::error_code ec;
    std::filesystem::remove_all(board_path(absPath), ec);
}

void send_table(const uint8_t* p, uint32_t n)
{
    up::CntCtrlSendVlanCfgToPanel(p, VLAN_TABLE_HEAD_LEN + VLAN_ENTRY_LEN * n);
}

}  // namespace

void ProcWebVlanCfg(const uint8_t* p_data, uint32_t dataLen)
{
    if (p_data == nullptr || dataLen < VLAN_TABLE_HEAD_LEN) {
        PrintErrorLine("vlan table of %u bytes refused\n", p_data == nullptr ? 0u : dataLen);
        return;
    }
    // Integer division drops an incomplete last entry: 40 bytes give n = 2, and the 4 bytes left
    // over are not sent.
    uint32_t n = (dataLen - VLAN_TABLE_HEAD_LEN) / VLAN_ENTRY_LEN;
    if (n > VLAN_MAX_NUM) n = VLAN_MAX_NUM;
    // Without an SFP port the table order is already the board's, so the caller's bytes go out
    // unchanged.
    if (IsCntSupportSfpPort() != eOS_TRUE) {
        send_table(p_data, n);
        return;
    }
    const auto bytes = table_bytes(board_table(table_from_bytes(p_data, n), n), n);
    send_table(bytes.data(), n);
}

void ProcSrvSetVlanCfg(const srv_vlan_config* cfgP)
{
    if (cfgP == nullptr) return;
    const uint32_t n = cfgP->vlanNum > VLAN_MAX_NUM ? VLAN_MAX_NUM : cfgP->vlanNum;
    // A cleaned copy is built, with the count clamped, the trunk flag reduced to 0 or 1 and unused
    // entries zero. It is both compared and stored, so sending the same list again is recognized.
    srv_vlan_config list{};
    list.vlanNum = static_cast<uint8_t>(n);
    list.trunkPort = cfgP->trunkPort != 0 ? 1 : 0;
    for (uint32_t i = 0; i < n; ++i) list.vlan[i] = cfgP->vlan[i];
    srv_vlan_config stored{};
    load_sys_vlan_cfg(&stored);
    const auto newBytes = list_bytes(list);
    const auto oldBytes = list_bytes(stored);
    // Covers the count, the trunk flag and the n entries in use. As the count is byte 0, a shorter
    // list never matches a longer one that merely starts alike.
    if (memcmp(newBytes.data(), oldBytes.data(), 2 + 4 * n) == 0) return;
    // With no VLANs on either side only the trunk flag can differ, and then there is nothing to
    // reset.
    if (stored.vlanNum == n && n == 0) return;
    printf("srver config vlanNum:%u, trunkPort:%d\n", n, cfgP->trunkPort);
    if (n == 0) {
        up::CntCtrlSendVlanResetfoToPanel();
        remove_board_file(REC_PATH_VLAN_JSON);
        remove_board_file(REC_PATH_VLAN);
        return;
    }
    save_sys_vlan_cfg(&list);
    const auto table = table_bytes(table_from_list(list, n), n);
    ProcWebVlanCfg(table.data(), VLAN_TABLE_HEAD_LEN + VLAN_ENTRY_LEN * n);
    // The file gets the table before any board conversion, because the JSON keys below are tied to
    // table ports.
    ParseSrvVlanCfgToJson(cfgP->trunkPort, static_cast<uint8_t>(n), table.data());
}

void ParseSrvVlanCfgToJson(uint8_t trunkPort, uint8_t vlanNum, const uint8_t* srvVlanCfg)
{
    if (srvVlanCfg == nullptr) return;
    const uint32_t n = vlanNum > VLAN_MAX_NUM ? VLAN_MAX_NUM : vlanNum;
    const VlanTable t = table_from_bytes(srvVlanCfg, n);
    // JSON key order and the table port each key shows.
    static const struct {
        const char* key;
        VlanPort port;
    } kKeys[] = {{"sfp_port", P_SFP}, {"port0", P_PORT1}, {"port1", P_PORT2}, {"port2", P_PORT3},   {"port3", P_PORT4},
                 {"port4", P_PORT6},  {"port5", P_PORT5}, {"pc_port", P_PC},  {"core_port", P_CORE}};
    std::string text = "{\"vlan_cfg\":[";
    char item[64];
    for (uint32_t i = 0; i < n; ++i) {
        snprintf(item, sizeof item, "{\"vlan_id\":\"%d\",", t.entry[i].vlanid);
        text += item;
        // The values are the raw two-bit codes, looked up by table port, so the order of the keys
        // is free of the port numbering.
        for (const auto& k : kKeys) {
            snprintf(item, sizeof item, "\"%s\":\"%d\",", k.key, t.entry[i].code(k.port));
            text += item;
        }
        text += "},";
    }
    text += "],\"port_pvid\":{";
    for (size_t j = 0; j < sizeof kKeys / sizeof kKeys[0]; ++j) {
        snprintf(item, sizeof item, "\"%s_pvid\":\"%d\"%s", kKeys[j].key, t.pvid[kKeys[j].port],
                 j + 1 < sizeof kKeys / sizeof kKeys[0] ? "," : "},");
        text += item;
    }
    // The same choice as in table_from_list: nonzero is the SFP port, zero is port 1.
    text += trunkPort != 0 ? "\"trunkPort\":\"sfp\"}" : "\"trunkPort\":\"port_1\"}";
    // The length includes the terminating zero byte, which therefore ends up in the file.
    if (cnt_write_file(REC_PATH_VLAN_JSON, text.c_str(), text.size() + 1) != 0) {
        PrintErrorLine("Error, cannot open %s for writing.\n", REC_PATH_VLAN_JSON);
    }
}
