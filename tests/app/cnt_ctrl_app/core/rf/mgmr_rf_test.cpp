// Dispatch of the RF messages: the server's control bytes (43), power
// reports (46), the old and new panels' device keys (57, 58) and the device
// names (65), with their minimum lengths.
#include <sys/stat.h>

#include "app/cnt_ctrl_app/core/prj_power.h"
#include "tests/app/cnt_ctrl_app/core/rf/rf_fixture.h"

namespace {

// Each test hands a raw payload to the manager's dispatcher through post(), then checks the
// dispatch result together with the stored RF tables, the frames written to the panel, the
// recorded calls and the log text. The base fixture starts from cleared RF state, so a test sets
// up just the entries its case depends on. frames() drains what it returns, so setup traffic has
// to be read off before the step under test. Device id 5 is the usual subject, with neighbouring
// ids left at zero to show that a request stays on its own entry.
class MgmrRfTest : public RfTest {
   protected:
    // A type-43 request with byte b at id 5 (0 elsewhere).
    eMgmrDispatchResult ctrl_request(uint8_t b, uint8_t id = 5)
    {
        // One byte per RF id. A zero byte asks for no change, as the first row of
        // ControlRequestTable shows, so just the device at id is addressed.
        Bytes req(32, 0);
        req[id] = b;
        return post(eSVC_MSG_TYPE_RF_DEV_CTRL, req, eMSG_SRC_TYPE_MQTT);
    }
    static void smart_class_lcd_id(uint8_t id)
    {
        // Edits a copy of the current configuration, so the fields not set here keep their values
        // when it is saved.
        cnt_smart_class_cfg c = *sys_cfg_get_smart_class_cfg();
        c.clasType = eCLASS_TYPE_SMART_CLASS;
        // The map has one bit per id and is 16 bits wide, so id must be below 16; id 5 gives
        // 0x0020.
        c.smtFirst16ChannelRfDevMap = static_cast<uint16_t>(1u << id);
        save_smart_class_cfg(&c);
    }
    bool state_file_saved() const
    {
        // Tells that the file exists, not what it holds. A caller must delete an older file first
        // for the answer to mean anything.
        struct stat st;
        return stat(root_.at(REC_PATH_STATE).c_str(), &st) == 0;
    }
    static std::vector<int> cmds(const std::vector<std::string>& fs)
    {
        std::vector<int> out;
        // A frame is text such as "23 30 00 20 ...": the length byte, a space, then the command
        // byte at characters 3 and 4, here 0x30.
        for (const auto& f : fs) out.push_back(std::stoi(f.substr(3, 2), nullptr, 16));
        return out;
    }
};

TEST_F(MgmrRfTest, MinimumPayloadLengths)
{
    // Each length is one below the minimum, so the same number checks both the refusal and the
    // table's minLen. For the names, 895 + 1 = 896, which is 32 entries of 28 bytes.
    const struct {
        uint16_t type;
        size_t len;
    } shortOnes[] = {{eSVC_MSG_TYPE_RF_DEV_CTRL, 31},
                     {eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT, 8},
                     {eSVC_MSG_TYPE_LOCAL_AC_ACT, 0},
                     {eSVC_MSG_TYPE_DEV_CTRL_EXT_ACT, 2},
                     {eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD, 895}};
    for (const auto& c : shortOnes) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(post(c.type, Bytes(c.len, 0)), eMGMR_DISPATCH_SHORT);
        EXPECT_EQ(g_mgmr_dispatch_table[c.type].minLen, c.len + 1);
    }
    // Type 43 takes exactly 32 bytes.
    set_ctrl(5, 0x00);
    EXPECT_EQ(ctrl_request(0xC9), eMGMR_DISPATCH_PUBLISHED);
    // 33 bytes pass the minimum, so the result is not SHORT, but the request is dropped without
    // publishing and 0x88 does not replace the stored 0xC9.
    Bytes longer(33, 0);
    longer[5] = 0x88;
    EXPECT_EQ(post(eSVC_MSG_TYPE_RF_DEV_CTRL, longer), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(ctrl(5), 0xC9);
}

TEST_F(MgmrRfTest, ControlRequestTable)
{
    // Bit 7 of the request makes bits 6-7 count and bit 3 makes the low bits count; the rest is
    // kept. So 0x08 turns control 0x40 into 0x48, while 0x80 turns it into 0x80 and turns action
    // 0x41 into 0x81. The last valid byte follows an on mode (0x09, 0x0B) but not an off (0x08).
    const struct {
        uint8_t request, ctrl, act;
        uint8_t wantCtrl, wantAct, wantLast;
        std::vector<int> sent;
    } rows[] = {
        {0x00, 0xC9, 0xC9, 0xC9, 0xC9, 0x55, {}},           {0xC9, 0x00, 0x00, 0xC9, 0xC9, 0x09, {0x30, 0x20}},
        {0x08, 0x40, 0x41, 0x48, 0x48, 0x55, {0x30, 0x20}}, {0x8B, 0x40, 0x41, 0x8B, 0x8B, 0x0B, {0x30, 0x20}},
        {0x80, 0x40, 0x41, 0x80, 0x81, 0x55, {0x30, 0x20}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.request));
        set_ctrl(5, r.ctrl);
        sys_state_set_rf_dev_cur_local_act(5, r.act);
        // 0x55 is a marker that no request here produces, so finding it afterwards shows that the
        // last valid byte was left alone.
        set_last_valid(5, 0x55);
        // Must come after set_ctrl and set_last_valid, which both save the state file; otherwise
        // the file check below would pass without the request having saved anything.
        unlink(root_.at(REC_PATH_STATE).c_str());
        frames();
        EXPECT_EQ(ctrl_request(r.request), eMGMR_DISPATCH_PUBLISHED);
        EXPECT_EQ(ctrl(5), r.wantCtrl);
        EXPECT_EQ(act(5), r.wantAct);
        EXPECT_EQ(last_valid(5), r.wantLast);
        // The control table (0x30) goes out before the local actions (0x20). The zero request
        // sends neither, yet it is still published and saved.
        EXPECT_EQ(cmds(frames()), r.sent);
        EXPECT_TRUE(state_file_saved());
    }
}

TEST_F(MgmrRfTest, ControlRequestOnAnLcdIdChangesOnlyTheControlByte)
{
    smart_class_lcd_id(5);
    sys_state_set_rf_dev_online_status(5, 1);
    EXPECT_EQ(ctrl_request(0xC9), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(ctrl(5), 0xC9);
    EXPECT_EQ(act(5), 0x00);
    EXPECT_EQ(last_valid(5), 0x09);
    // An ordinary id would be followed by a 0x20 frame as well; here the action table did not
    // change, so none is sent.
    EXPECT_EQ(cmds(frames()), std::vector<int>{0x30});
}

TEST_F(MgmrRfTest, ControlRequestPassesIds0And1ToThePanel)
{
    Bytes req(32, 0);
    req[0] = 0x11;
    req[1] = 0x22;
    req[6] = 0xC9;
    post(eSVC_MSG_TYPE_RF_DEV_CTRL, req, eMSG_SRC_TYPE_MQTT);
    // Expected 0x20 map, built by hand rather than with act_map(), because what is sent differs
    // from the stored table at ids 0 and 1.
    tRfDevByteArray sent = {0x11, 0x22};
    sent[6] = 0xC9;
    const std::vector<std::string> fs = frames();
    // Stops the test here if a frame is missing, since fs[1] is read next.
    ASSERT_EQ(fs.size(), 2u);
    EXPECT_EQ(fs[1], rf_map(0x20, sent));
    EXPECT_EQ(act(0), 0x00) << "the stored table keeps entries 0 and 1";
}

TEST_F(MgmrRfTest, ControlRequestSwitchesTheLocalAirConditionerLed)
{
    sys_state_set_rf_dev_status(5, 0x09);
    SetPanelType(PANEL_TYPE_WITHOUT_LCD);
    ctrl_request(0xC9);
    // The LED is looked up from the RF id, and the trailing 1 is the on state requested by 0xC9.
    EXPECT_EQ(count("CntCtrlSetLed(" + std::to_string(GetLocalAcLedTypeFromRfId(5)) + ",1)"), 1);
}

TEST_F(MgmrRfTest, PowerReports)
{
    // Builds the 9-byte minimum report with 16-bit fields high byte first: pwr(5, 2, 60, 5) ends
    // in 00 02 00 3C 00 05.
    auto pwr = [](uint8_t id, uint16_t idx, uint16_t period, uint16_t value) {
        return Bytes{id,
                     0x49,
                     0x00,
                     static_cast<uint8_t>(idx >> 8),
                     static_cast<uint8_t>(idx),
                     static_cast<uint8_t>(period >> 8),
                     static_cast<uint8_t>(period),
                     static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value)};
    };
    // The limits are 120 for the period and 100 for the value. 121 and, below, 101 are each one
    // too many, while the pair 120 and 100 is accepted. A refused report still returns DONE.
    EXPECT_EQ(post(eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT, pwr(5, 1, 121, 10)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(log_count("[Rf dev pwr report error] devId:5, idx:1, period:121, pwrVal:10"), 1);
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(5), 0u);
    // A refused report must not use up its index, or the valid report with index 1 below would be
    // taken for a repeat.
    EXPECT_EQ(sys_state_get_rf_dev_pwr_st_idx(5), 0);
    post(eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT, pwr(5, 1, 1, 101));
    EXPECT_EQ(log_count("[Rf dev pwr report error]"), 2);

    post(eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT, pwr(5, 1, 120, 100));
    post(eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT, pwr(5, 1, 120, 100));
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(5), 100u) << "counted once";
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_period(5), 120u);
    // A new index adds to the running totals: 100 + 5 = 105 for the value and 120 + 60 = 180 for
    // the period.
    post(eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT, pwr(5, 2, 60, 5));
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(5), 105u);
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_period(5), 180u);

    // Id 32 is one past the last device. What the getters return for it is noted first and
    // compared afterwards, instead of assuming a value.
    const uint16_t idx32 = sys_state_get_rf_dev_pwr_st_idx(32);
    const uint32_t val32 = sys_state_get_dev_cur_pwr_st_val(32);
    post(eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT, pwr(32, 7, 60, 5));
    EXPECT_EQ(sys_state_get_rf_dev_pwr_st_idx(32), idx32) << "id 32 is ignored";
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(32), val32);
}

TEST_F(MgmrRfTest, DeviceKeyKinds)
{
    const std::string vx63 = "[Rf Ctrl Events]: VX63 panel send rfCtrl, rfId:5, cmd:0x49";
    const std::string vx62 = "[Rf Ctrl Events]: VX62 panel send rfCtrl, rfId:5";
    const std::string pc = "[PC Ctrl Events]: click devices allon/alloff button, panel send PC pwr action cmd:1";
    const std::string prj = "[First-Proj Open Events]: click devices allon button, panel send";
    const std::string hdbt = "[Hdbt-Proj Close Events]: click devices alloff button, panel send";
    // Kinds 1, 3, 8 and 13 apply the command byte, so 0x49 turns 0xC0 into 0xC9. With bit 7 added
    // they toggle from the stored status instead: 0x09 is on, so the result is 0xC8. Kinds 4, 5
    // and 6 go to the PC and the projectors and leave the RF entry alone; the remaining rows must
    // have no effect.
    const struct {
        uint8_t kind;
        uint8_t cmd;
        std::string line;  // empty: nothing
        uint8_t wantAct;
        eMgmrDispatchResult result;
    } rows[] = {
        {1, 0x49, vx63, 0xC9, eMGMR_DISPATCH_DONE},   {3, 0x49, vx63, 0xC9, eMGMR_DISPATCH_DONE},
        {8, 0x49, vx63, 0xC9, eMGMR_DISPATCH_DONE},   {13, 0x49, vx63, 0xC9, eMGMR_DISPATCH_DONE},
        {0x81, 0, vx62, 0xC8, eMGMR_DISPATCH_DONE},   {0x83, 0, vx62, 0xC8, eMGMR_DISPATCH_DONE},
        {0x88, 0, vx62, 0xC8, eMGMR_DISPATCH_DONE},   {0x8D, 0, vx62, 0xC8, eMGMR_DISPATCH_DONE},
        {4, 1, pc, 0xC0, eMGMR_DISPATCH_DONE},        {5, 1, prj, 0xC0, eMGMR_DISPATCH_PUBLISHED},
        {6, 0, hdbt, 0xC0, eMGMR_DISPATCH_PUBLISHED}, {0, 0x49, "", 0xC0, eMGMR_DISPATCH_DONE},
        {14, 0x49, "", 0xC0, eMGMR_DISPATCH_DONE},    {0x80, 0x49, "", 0xC0, eMGMR_DISPATCH_DONE},
        {0x84, 0x49, "", 0xC0, eMGMR_DISPATCH_DONE},  {0x8E, 0x49, "", 0xC0, eMGMR_DISPATCH_DONE},
    };
    sys_state_set_rf_dev_online_status(5, 1);
    sys_state_set_rf_dev_status(5, 0x09);
    set_type(5, RF_DEV_TYPE_AIR);
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.kind));
        // Both values are reset for every row, since an earlier row may have changed them.
        sys_state_set_rf_dev_cur_local_act(5, 0xC0);
        sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
        // Several rows expect the same text, so the count is compared with the one taken before
        // the post.
        const int before = r.line.empty() ? 0 : log_count(r.line);
        const size_t logBefore = log_text().size();
        EXPECT_EQ(post(eSVC_MSG_TYPE_DEV_CTRL_EXT_ACT, {r.kind, 5, r.cmd}), r.result);
        EXPECT_EQ(act(5), r.wantAct);
        if (r.line.empty()) {
            EXPECT_EQ(log_text().size(), logBefore) << "nothing logged";
        } else {
            EXPECT_EQ(log_count(r.line), before + 1);
        }
    }
    EXPECT_NE(out_.find("pc local pwr action: 1"), std::string::npos);

    // Kind 7, command 1: the class is extended.
    cnt_mgmr().timers.gClassOverTime = 5;
    // Both flags are raised first, so that the zeros read back below prove they were cleared.
    sys_state_set_class_over_alarm_flag(1);
    sys_state_set_class_over_alarm_act_flag(1);
    EXPECT_EQ(post(eSVC_MSG_TYPE_DEV_CTRL_EXT_ACT, {7, 0, 1}), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(cnt_mgmr().timers.gClassOverTime, 60);
    EXPECT_EQ(sys_state_get_class_over_alarm_flag(), 0);
    EXPECT_EQ(sys_state_get_class_over_alarm_act_flag(), 0);
}

TEST_F(MgmrRfTest, OldPanelAirKey)
{
    sys_state_set_rf_dev_online_status(5, 1);
    set_type(5, RF_DEV_TYPE_AIR);
    // Seeds bits 6-7, which stay set through the rows; the want values differ in their low bits.
    sys_state_set_rf_dev_cur_local_act(5, 0xC9);
    // The row order matters for the curtain: the last two rows have the same input and differ in
    // what the row before them sent. Row five opens, so row six closes and row seven opens again.
    const struct {
        uint8_t status, lastValid;
        uint32_t type;
        uint8_t wantAct;
    } rows[] = {
        {0x08, 0x00, RF_DEV_TYPE_AIR, 0xC9},      // off, no mode yet: on
        {0x08, 0x0B, RF_DEV_TYPE_AIR, 0xCB},      // off: its last mode
        {0x18, 0x0B, RF_DEV_TYPE_AIR, 0xCA},      // moving: stop
        {0x09, 0x0B, RF_DEV_TYPE_AIR, 0xC8},      // on: off
        {0x08, 0x0B, RF_DEV_TYPE_CURTAIN, 0xC9},  // closed curtain: open
        {0x0A, 0x0B, RF_DEV_TYPE_CURTAIN, 0xC8},  // stopped, last opened: close
        {0x0A, 0x0B, RF_DEV_TYPE_CURTAIN, 0xC9},  // stopped, last closed: open
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.status));
        sys_state_set_rf_dev_status(5, r.status);
        set_last_valid(5, r.lastValid);
        set_type(5, r.type);
        frames();
        post(eSVC_MSG_TYPE_LOCAL_AC_ACT, {5});
        EXPECT_EQ(act(5), r.wantAct);
        EXPECT_EQ(frames(), std::vector<std::string>{act_map()});
    }
    EXPECT_EQ(log_count("[Rf Ctrl Events]: old panel send rfCtrl, rfId:5"), 7);
    // The off command comes from two rows, the air conditioner that was on and the stopped
    // curtain.
    EXPECT_EQ(log_count("in proc_air_buttom_action: Special send cmd to panel: rfId:5, cmd:0xc8"), 2);

    set_type(5, RF_DEV_TYPE_MAX);
    post(eSVC_MSG_TYPE_LOCAL_AC_ACT, {5});
    EXPECT_TRUE(frames().empty()) << "unused id";
    set_type(5, RF_DEV_TYPE_AIR);
    // Bit 6 is clear in 0x80, which bars local actions once the server is online. The type is set
    // back to air first, so that it cannot be the reason for the silence.
    set_ctrl(5, 0x80);
    SetDevOnLineFlag(eOS_TRUE);
    post(eSVC_MSG_TYPE_LOCAL_AC_ACT, {5});
    EXPECT_TRUE(frames().empty()) << "no local action while the server is online";
}

TEST_F(MgmrRfTest, DeviceNamesAreClampedStoredSentAndSaved)
{
    tRfDevNameMap map;
    memset(&map, 0, sizeof map);
    for (auto& n : map.devName) n.devType = RF_DEV_TYPE_MAX;
    // The text fills the 20-byte name field with no terminator, and the length of 500 set below
    // has to be cut to 20.
    memcpy(map.devName[3].name, "AIRCON-ROOM-101-LEFT", 20);
    map.devName[3].nameLen = 500;
    map.devName[3].devType = RF_DEV_TYPE_AIR;
    Bytes b(reinterpret_cast<const uint8_t*>(&map), reinterpret_cast<const uint8_t*>(&map) + sizeof map);
    EXPECT_EQ(post(eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD, b, eMSG_SRC_TYPE_MQTT), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_rf_dev_name(3)->nameLen, 20u);
    EXPECT_EQ(sys_state_get_rf_dev_type(3), RF_DEV_TYPE_AIR);
    const std::string file = root_.read("/opt/smp86xx/rfdevName");
    ASSERT_EQ(file.size(), sizeof map);
    // Entries are 28 bytes, so offset 3 * 28 + 20 = 104 is the low byte of nameLen, right behind
    // the name of entry 3.
    EXPECT_EQ(static_cast<uint8_t>(file[3 * 28 + 20]), 20);
    const std::vector<std::string> fs = frames();
    ASSERT_EQ(fs.size(), 30u) << "ids 2..31";
    // Frames start at id 2, so index 1 is id 3. The panel gets 16 name bytes (0x10),
    // "AIRCON-ROOM-101-", though 20 are stored; the leading 0x14 counts the 20 bytes after it.
    EXPECT_EQ(fs[1], "14 27 03 00 10 41 49 52 43 4F 4E 2D 52 4F 4F 4D 2D 31 30 31 2D");
}

}  // namespace
