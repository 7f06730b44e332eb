// VLAN settings: the web pages' table to the panel, and the server's list
// against the stored list (vlanBinCfg, of any bytes) into the panel's table,
// the stored list and the side file vlancfg, which the VLAN-table CGI program
// then reads as it does. Input: one byte choosing the board (bit 0: with an
// SFP port) and the path (bit 1: the server's list); then the web table, or
// the stored file's length and bytes followed by the server's 18-byte list.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/vlan_cfg.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "fuzz/fuzz_support.h"
#include "lib/records/records.h"
#include "platform/sys/sys.h"
#include "web/cgi/common/cgicommon.h"

namespace {

// The longest VLAN text the CGI program prints whole.
constexpr size_t kVlanJsonMax = 1084;

std::vector<std::vector<uint8_t>> g_tables;
int g_resets = 0;

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A table sent to the panel: 24 + 6 x n bytes, n at most 4; on SFP boards
// board port 0 is unused and port 7 fixed (PVID 1, not a member).
void check_table(const std::vector<uint8_t>& t, bool sfp)
{
    if (t.size() < VLAN_TABLE_HEAD_LEN || t.size() > VLAN_TABLE_LEN ||
        (t.size() - VLAN_TABLE_HEAD_LEN) % VLAN_ENTRY_LEN != 0) {
        std::abort();
    }
    if (!sfp) return;
    if (le16(&t[0]) != 0 || le16(&t[14]) != 1) std::abort();
    for (size_t e = VLAN_TABLE_HEAD_LEN; e < t.size(); e += VLAN_ENTRY_LEN) {
        const uint16_t codes = le16(&t[e + 2]);
        if ((codes & 3u) != 0 || (codes >> 14) != 3u) std::abort();
    }
}

void check_side_file()
{
    std::vector<char> text(kVlanJsonMax + 1);
    size_t len = 0;
    const int rc = cgi_read_text_file(REC_PATH_VLAN_JSON, text.data(), text.size(), &len);
    if (rc == CGI_OPEN_FILE_FAILED) return;
    // Written whole with its terminating zero, and read whole by the page.
    if (rc != CGI_SUCCESS || len == 0 || len > kVlanJsonMax || text[len - 1] != '\0') std::abort();
    const std::string s(text.data());
    if (s.size() != len - 1 || s.rfind("{\"vlan_cfg\":[", 0) != 0 || s.back() != '}') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    LanHooks h = {};
    h.CntCtrlSendVlanCfgToPanel = [](const uint8_t* p, uint32_t n) { g_tables.emplace_back(p, p + n); };
    h.CntCtrlSendVlanResetfoToPanel = [] { ++g_resets; };
    lan_set_hooks(h);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t ctl = in.byte();
    const bool sfp = (ctl & 1) != 0;
    CntSetBoardVersion(sfp ? 7 : 6);
    g_tables.clear();
    g_resets = 0;
    if ((ctl & 2) == 0) {
        const uint32_t n = static_cast<uint32_t>(in.left());
        ProcWebVlanCfg(n != 0 ? in.rest() : nullptr, n);
        if (g_tables.size() != (n >= VLAN_TABLE_HEAD_LEN ? 1u : 0u)) std::abort();
        for (const auto& t : g_tables) check_table(t, sfp);
        return 0;
    }
    size_t got = 0;
    const uint8_t* stored = in.take(in.byte() % 32, &got);
    if ((ctl & 4) != 0) {
        fuzz_remove_file(REC_PATH_VLAN);
    } else {
        fuzz_write_file(REC_PATH_VLAN, stored, got);
    }
    fuzz_remove_file(REC_PATH_VLAN_JSON);
    srv_vlan_config list{};
    const uint8_t* l = in.take(sizeof list, &got);
    memcpy(&list, l, got);
    ProcSrvSetVlanCfg(&list);
    for (const auto& t : g_tables) check_table(t, sfp);
    if (g_tables.size() > 1 || g_resets > 1 || (g_resets != 0 && !g_tables.empty())) std::abort();
    check_side_file();
    if (!g_tables.empty()) {
        // What was sent is what is stored now.
        srv_vlan_config back{};
        const uint32_t n = list.vlanNum > VLAN_MAX_NUM ? VLAN_MAX_NUM : list.vlanNum;
        if (static_cast<uint32_t>(load_sys_vlan_cfg(&back)) != n ||
            g_tables[0].size() != VLAN_TABLE_HEAD_LEN + VLAN_ENTRY_LEN * n) {
            std::abort();
        }
    }
    return 0;
}
