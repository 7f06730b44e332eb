// Panel LEDs: wire codes by board and panel, the LED command, the refresh,
// and the RF heartbeat driven step by step.
#include "tests/app/cnt_ctrl_app/devices/panel_tx/panel_tx_fixture.h"

namespace {

constexpr int kNone = LED_VAL_MAX;

struct WireCase {
    uint8_t boardVersion;  // versions 0..5 are board types 0..5
    ePanelType panel;
    bool screenKeys;  // vx61 screen control on
    int led;
    int code;
};

}  // namespace

class PanelLedTest : public PanelTxTest {
   protected:
    void screen_keys(bool on)
    {
        adv([on](cnt_sys_adv_cfg& c) { c.vx61RfCtrl = on ? 0 : 1; });
    }
};

TEST_F(PanelLedTest, WireCodeTable)
{
    const WireCase cases[] = {
        {0, PANEL_TYPE_WITH_LCD, false, LED_POWER, 0},
        {0, PANEL_TYPE_WITH_LCD, false, LED_SCR_UP, 1},
        {0, PANEL_TYPE_WITH_LCD, false, LED_SCR_DOWN, 6},
        {0, PANEL_TYPE_WITH_LCD, false, LED_NONE, kNone},
        {0, PANEL_TYPE_WITH_LCD, false, LED_REC_CLOCK, 19},
        {0, PANEL_TYPE_WITH_LCD, false, LED_REC_INTERACTIVE, kNone},
        {0, PANEL_TYPE_WITH_LCD, false, LED_REC_AUX_STREAM, kNone},
        {0, PANEL_TYPE_WITH_LCD, false, LED_ALL_IN_ONE_PC_PWR, kNone},
        {0, PANEL_TYPE_WITH_LCD, false, LED_ALL_IN_ONE_PC_DOOR_LOCK, kNone},
        {0, PANEL_TYPE_WITH_LCD, false, LED_IP_TALK, 22},
        {0, PANEL_TYPE_WITH_LCD, false, LED_LOCAL_AC1_CTRL, 23},
        {0, PANEL_TYPE_WITH_LCD, false, LED_LOCAL_AC2_CTRL, 24},
        {0, PANEL_TYPE_WITH_LCD, false, LED_LOCAL_AC3_CTRL, 25},
        {0, PANEL_TYPE_WITH_LCD, false, LED_LOCAL_AC8_CTRL, 30},
        {0, PANEL_TYPE_WITH_LCD, false, LED_HDBASE_PRJ, 38},
        {0, PANEL_TYPE_WITH_LCD, false, LED_ELE_LOCK, 31},
        {0, PANEL_TYPE_WITH_LCD, false, LED_CNT_SHORT_PRESS, 35},
        {0, PANEL_TYPE_WITH_LCD, false, LED_CNT_TRB_CNT, 39},
        {0, PANEL_TYPE_WITH_LCD, false, LED_LOCAL_AC14_CTRL, 48},
        {0, PANEL_TYPE_WITH_LCD, false, LED_REC_PWR_ON, 20},
        {0, PANEL_TYPE_WITH_LCD, false, LED_REC_PWR_OFF, 21},
        {0, PANEL_TYPE_WITH_LCD, false, LED_ONLY_AUDIO_AMP, 49},
        {0, PANEL_TYPE_WITH_LCD, false, LED_CLASS_OVER, 53},
        // An LCD panel ignores the screen-key setting.
        {0, PANEL_TYPE_WITH_LCD, true, LED_SCR_UP, 1},
        {0, PANEL_TYPE_WITH_LCD, true, LED_LOCAL_AC1_CTRL, 23},
        // A plain panel with screen keys: the screen LEDs take 23 and 24.
        {0, PANEL_TYPE_WITHOUT_LCD, true, LED_SCR_UP, 23},
        {0, PANEL_TYPE_WITHOUT_LCD, true, LED_SCR_DOWN, 24},
        {0, PANEL_TYPE_WITHOUT_LCD, true, LED_LOCAL_AC1_CTRL, kNone},
        {0, PANEL_TYPE_WITHOUT_LCD, true, LED_LOCAL_AC2_CTRL, kNone},
        {0, PANEL_TYPE_WITHOUT_LCD, false, LED_SCR_UP, 1},
        {0, PANEL_TYPE_WITHOUT_LCD, false, LED_LOCAL_AC1_CTRL, 23},
        // All-in-one boards: no screen LEDs, PC power and door lock on 23/24.
        {3, PANEL_TYPE_WITH_LCD, false, LED_SCR_UP, kNone},
        {3, PANEL_TYPE_WITH_LCD, false, LED_SCR_DOWN, kNone},
        {3, PANEL_TYPE_WITH_LCD, false, LED_ALL_IN_ONE_PC_PWR, 23},
        {3, PANEL_TYPE_WITH_LCD, false, LED_ALL_IN_ONE_PC_DOOR_LOCK, 24},
        {5, PANEL_TYPE_WITHOUT_LCD, true, LED_SCR_UP, kNone},
        {5, PANEL_TYPE_WITH_LCD, false, LED_ALL_IN_ONE_PC_PWR, 23},
        {4, PANEL_TYPE_WITH_LCD, false, LED_ALL_IN_ONE_PC_PWR, 2},
        {4, PANEL_TYPE_WITH_LCD, false, LED_ALL_IN_ONE_PC_DOOR_LOCK, kNone},
    };
    for (const auto& c : cases) {
        CntSetBoardVersion(c.boardVersion);
        SetPanelType(c.panel);
        screen_keys(c.screenKeys);
        EXPECT_EQ(GetLedValFromLedType(c.led), c.code)
            << "board " << int(c.boardVersion) << " panel " << c.panel << " keys " << c.screenKeys << " led " << c.led;
    }
}

struct SetCase {
    uint8_t boardVersion;
    int led;
    Bytes frame;  // empty: nothing sent, value not stored
};

TEST_F(PanelLedTest, SetLedSendsWireCodeOrIgnores)
{
    screen_keys(false);
    const SetCase cases[] = {
        {0, LED_CLASS_OVER, {3, 0x02, 53, 1}},
        {0, LED_REC_PWR_ON, {3, 0x02, 20, 1}},
        {4, LED_VIDEO, {}},
        {0, LED_VIDEO, {3, 0x02, 2, 1}},
        {4, LED_ALL_IN_ONE_PC_PWR, {3, 0x02, 2, 1}},
        {3, LED_ALL_IN_ONE_PC_PWR, {3, 0x02, 23, 1}},
        {5, LED_ALL_IN_ONE_PC_PWR, {3, 0x02, 23, 1}},
        {0, LED_ALL_IN_ONE_PC_PWR, {}},
        {3, LED_ALL_IN_ONE_PC_DOOR_LOCK, {3, 0x02, 24, 1}},
        {1, LED_LOCAL_AC1_CTRL, {}},
        {3, LED_LOCAL_AC2_CTRL, {}},
        {2, LED_LOCAL_AC1_CTRL, {3, 0x02, 23, 1}},
        {0, LED_NONE, {}},
    };
    for (const auto& c : cases) {
        CntCtrlInitLedState();
        CntSetBoardVersion(c.boardVersion);
        CntCtrlSetLed(c.led, 1);
        SCOPED_TRACE(testing::Message() << "board " << int(c.boardVersion) << " led " << c.led);
        if (c.frame.empty()) {
            EXPECT_TRUE(raw(50).empty());
            EXPECT_EQ(CntCtrlGetLed(c.led), 0);
        } else {
            EXPECT_EQ(frames(50), std::vector<Bytes>{c.frame});
            EXPECT_EQ(CntCtrlGetLed(c.led), 1);
        }
    }
    CntCtrlSetLed(LED_TYPE_MAX + 1, 1);
    CntCtrlSetLed(-1, 1);
    EXPECT_TRUE(raw(50).empty());
}

TEST_F(PanelLedTest, ClassOverLedOnTheWire)
{
    CntCtrlSetLed(55, 1);
    EXPECT_EQ(raw(), (Bytes{0x7E, 0x03, 0x02, 0x35, 0x01, 0x7E}));
}

TEST_F(PanelLedTest, PlainPanelWithScreenKeys)
{
    SetPanelType(PANEL_TYPE_WITHOUT_LCD);
    screen_keys(true);
    CntCtrlSetLed(LED_LOCAL_AC1_CTRL, 1);
    CntCtrlSetLed(LED_SCR_UP, 1);
    EXPECT_EQ(frames(), std::vector<Bytes>{Bytes({3, 0x02, 23, 1})});
    EXPECT_EQ(CntCtrlGetLed(LED_LOCAL_AC1_CTRL), 0);
}

TEST_F(PanelLedTest, StartValuesAndLocalAcLeds)
{
    EXPECT_EQ(CntCtrlGetLed(LED_REC_STOP), 1);
    EXPECT_EQ(CntCtrlGetLed(LED_REC_PWR_OFF), 1);
    EXPECT_EQ(CntCtrlGetLed(LED_REC_START), 0);
    const std::pair<uint8_t, uint8_t> rf[] = {{0, 255}, {1, 255}, {2, 25},   {9, 32},
                                              {10, 43}, {15, 48}, {16, 255}, {31, 255}};
    for (auto [id, led] : rf) EXPECT_EQ(GetLocalAcLedTypeFromRfId(id), led) << int(id);
}

TEST_F(PanelLedTest, RefreshUnpoweredAndPowered)
{
    screen_keys(false);
    sys_state_set_manual_trouble(eOS_TRUE);
    CntCtrlSetLedState();
    auto fs = frames();
    ASSERT_FALSE(fs.empty());
    EXPECT_EQ(fs[0], (Bytes{3, 0x02, 0, 4}));  // off with a manual trouble report
    EXPECT_EQ(CntCtrlGetLed(LED_POWER), 4);

    sys_state_set_manual_trouble(eOS_FALSE);
    sys_state_set_sys_power(eOS_TRUE);
    sys_state_set_def_av(eAV_SRC_LAPTOP);
    sys_state_set_cur_cnt_mon(ePRJ_INPUT_TYPE_VDP);
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_OPENING);
    sys_state_set_screen_state(eSCR_SCROLL_STAT_DOWN);
    sys_state_set_cnt_trb_st(0x8);
    CntCtrlSetLedState();
    fs = frames();
    ASSERT_FALSE(fs.empty());
    EXPECT_EQ(fs[0], (Bytes{3, 0x02, 0, 1}));
    const std::pair<int, int> want[] = {
        {LED_POWER, 1},        {LED_PRJ_PWR, 2},     {LED_LAPTOP, 1},      {LED_PC, 0},       {LED_VDP, 0},
        {LED_SEC_DISP_VDP, 1}, {LED_MON, 1},         {LED_SEC_DISP_PC, 0}, {LED_SCR_DOWN, 1}, {LED_SCR_UP, 0},
        {LED_CNT_TRB_PRJ, 1},  {LED_CNT_TRB_CNT, 0}, {LED_REC_STOP, 1}};
    for (auto [led, v] : want) EXPECT_EQ(CntCtrlGetLed(led), v) << led;
    sys_state_set_cnt_trb_st(0);
}

TEST_F(PanelLedTest, LocalActionLedsFollowTheStatusBitOfThePanel)
{
    // Server offline: every channel counts as allowing local action.
    screen_keys(false);
    sys_state_set_rf_dev_status(2, 0x80);
    sys_state_set_rf_dev_status(3, 0x01);
    CntCtrlSetLedState();
    EXPECT_EQ(CntCtrlGetLed(LED_LOCAL_AC1_CTRL), 1);
    EXPECT_EQ(CntCtrlGetLed(LED_LOCAL_AC2_CTRL), 0);

    SetPanelType(PANEL_TYPE_WITHOUT_LCD);
    CntCtrlSetLedState();
    EXPECT_EQ(CntCtrlGetLed(LED_LOCAL_AC1_CTRL), 0);
    EXPECT_EQ(CntCtrlGetLed(LED_LOCAL_AC2_CTRL), 1);
    raw(50);
}

TEST_F(PanelLedTest, SilentChannelGoesOfflineAfter120Steps)
{
    sys_state_set_rf_dev_online_status(5, 1);
    sys_state_set_rf_dev_status(5, 0x03);
    sys_state_set_rf_dev_online_status(7, 1);
    sys_state_set_rf_dev_status(7, 0x01);
    for (int s = 1; s < 120; ++s) {
        RfDevHbTimerProc();
        if (s % 100 == 0) Rf_Dev_Timeout_Num[7].store(0);  // channel 7 reports every 100 s
    }
    EXPECT_TRUE(raw(50).empty());
    EXPECT_NE(sys_state_get_rf_dev_online_status() & (1u << 5), 0u);

    RfDevHbTimerProc();  // second 120
    EXPECT_EQ(sys_state_get_rf_dev_online_status() & (1u << 5), 0u);
    EXPECT_EQ(sys_state_get_special_rf_dev_status(5), 0);
    EXPECT_NE(sys_state_get_rf_dev_online_status() & (1u << 7), 0u);
    EXPECT_EQ(sys_state_get_special_rf_dev_status(7), 0x01);
    auto fs = frames();
    auto c = cmds(fs);
    EXPECT_EQ(std::count(c.begin(), c.end(), 0x30), 1);
    EXPECT_EQ(std::count(c.begin(), c.end(), 0x20), 1);
    // The server is offline: every silent channel with an LED (2..15 but 7)
    // is turned off.
    EXPECT_EQ(std::count(c.begin(), c.end(), 0x02), 13);

    // Still silent: the offline step repeats every 120 s, but the panel only
    // hears of it when a status was cleared.
    for (int s = 0; s < 120; ++s) {
        RfDevHbTimerProc();
        if (s % 100 == 0) Rf_Dev_Timeout_Num[7].store(0);
    }
    c = cmds(frames());
    EXPECT_EQ(std::count(c.begin(), c.end(), 0x30), 0);
    EXPECT_EQ(std::count(c.begin(), c.end(), 0x20), 0);
    EXPECT_NE(sys_state_get_rf_dev_online_status() & (1u << 7), 0u);
}

TEST_F(PanelLedTest, QmBoardWithDevice15CountsOnly31Channels)
{
    CntSetBoardVersion(1);
    tRfDevName name{};
    name.devType = 2;
    sys_state_set_rf_dev_name(15, &name);
    sys_state_set_rf_dev_online_status(31, 1);
    sys_state_set_rf_dev_online_status(30, 1);
    for (int s = 0; s < 120; ++s) RfDevHbTimerProc();
    EXPECT_NE(sys_state_get_rf_dev_online_status() & (1u << 31), 0u);
    EXPECT_EQ(sys_state_get_rf_dev_online_status() & (1u << 30), 0u);
    name.devType = RF_DEV_TYPE_MAX;
    sys_state_set_rf_dev_name(15, &name);
}
