// The dispatch table, and the power, projector and display handlers: what a
// message sets off (outputs, calls that leave the manager, state) and whether
// the whole state is published.
#include <algorithm>
#include <functional>

#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/mgmr_fixture.h"

namespace {

using Step = std::function<void()>;

// Sends messages through CntCtrlRcvMsgProc and compares three things: the result, the joined
// record of calls and output changes, and the state afterwards. The first tests check the shape of
// the dispatch table and the refused, ignored and short messages. Most handlers are then covered
// by rows of DispatchCase, each run on a fresh fixture: setup prepares the room, calls holds the
// expected record and check looks at the state. The expected records are built from power_on() and
// power_off() and compared as one string, so the order of the switching steps counts as well.
// Cases with several messages or a longer check have tests of their own.
struct DispatchCase {
    const char* what;
    uint16_t type;
    uint16_t src;
    std::vector<uint8_t> data;
    Step setup;
    std::string calls;  // recorded calls and output changes, publication included
    eMgmrDispatchResult result;
    Step check;  // state effects (may be empty)
};

// Sets the power state only and switches no outputs; see room_on_with_outputs for a room whose
// power-off is to be recorded.
void room(bool on)
{
    sys_state_set_sys_power(on ? eOS_TRUE : eOS_FALSE);
}

void enabled(bool on)
{
    central_ctrl_set_sys_enable_stat(on ? 1 : 0);
}

// The card is authenticated in both cases. left tells whether it has been taken out since, which
// decides whether power option 2 lets the room go off.
void authenticated_card(bool left)
{
    cnt_mgmr().gIcCardCtrlInfo.authSt = eAUTH_STATUS_SUCC;
    cnt_mgmr().gICcardLeaveFlag = left ? eOS_TRUE : eOS_FALSE;
}

constexpr uint8_t kQm74Board = 8;

// HDBaseT report: kind, lamp, index, period, power at their offsets.
std::vector<uint8_t> hdbt_report(uint8_t kind, uint8_t lamp, uint16_t idx, uint32_t period, uint32_t power)
{
    // 19 bytes are the complete report: the same type with 18 bytes is refused as short.
    std::vector<uint8_t> d(19, 0);
    d[2] = kind;
    // The index is sent with its high byte first: 7 becomes 0, 7.
    d[3] = lamp;
    d[5] = idx >> 8;
    d[6] = idx & 0xFF;
    // Period goes to bytes 7 to 10 and power to bytes 15 to 18, most significant byte first. A
    // period of 300 (0x12C) becomes 0, 0, 1, 0x2C; the four bytes between them stay zero.
    for (int i = 0; i < 4; ++i) {
        d[7 + i] = static_cast<uint8_t>(period >> (24 - 8 * i));
        d[15 + i] = static_cast<uint8_t>(power >> (24 - 8 * i));
    }
    return d;
}

// The shield device on the screen interface: output SCR_UP switches it.
void shield_on_screen_interface(int level)
{
    // The middle value is the screen interface; making it the shield device is what ties the
    // shield to output SCR_UP.
    const cnt_power_interface_cfg ifs = {1, ePOWER_INTERFACE_SHIELD_DEVICE, 1};
    save_power_interface_cfg(&ifs);
    // level is the starting level, chosen opposite to the expected one so that the switching is
    // recorded.
    SetCntGpioOut(eGPIO_OUT_TYPE_SCR_UP, level);
}

void configure_hdbt_prj()
{
    // Only the type name is filled in; that is enough for the HDBaseT reports to be accepted.
    cnt_projector_cfg cfg{};
    snprintf(cfg.projector_type, sizeof cfg.projector_type, "%s", "hdbt-prj");
    save_hdbt_prj_cfg(&cfg);
}

// The HDBaseT projector on its serial link, or none.
void hdbt_prj_on_serial_link(bool configured)
{
    cnt_projector_cfg cfg{};
    // An empty type name stands for no projector, so the same helper also takes the configuration
    // back.
    if (configured) snprintf(cfg.projector_type, sizeof cfg.projector_type, "%s", "hdbt-prj");
    save_hdbt_prj_cfg(&cfg);
    // Works on a copy of the stored settings, so that only the control interface changes.
    cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
    adv.prj2CtrlIntfType = configured ? ePRJ2_CTRL_INTF_TYPE_COM : ePRJ2_CTRL_INTF_TYPE_DVT842;
    save_sys_adv_cfg(&adv);
}

Step room_is(bool on)
{
    // Captures the flag by value, because the check runs long after room_is has returned.
    return [on] { EXPECT_EQ(sys_state_get_sys_power(), on ? eOS_TRUE : eOS_FALSE); };
}

// A room that is on, its outlets and the decoder board included.
void room_on_with_outputs()
{
    room(true);
    // An output already at 0 would leave no trace when it is switched off. Of these four,
    // power-off switches MA, EXT_DEV_PWR1 and SCR_UP (14, 12 and 9 in the records); EXT_DEV_PWR0
    // does not appear there.
    for (int o : {eGPIO_OUT_TYPE_MA, eGPIO_OUT_TYPE_EXT_DEV_PWR0, eGPIO_OUT_TYPE_EXT_DEV_PWR1, eGPIO_OUT_TYPE_SCR_UP}) {
        SetCntGpioOut(o, 1);
    }
}

// What the room procedures show of themselves: the outputs they switch and
// the calls that leave the manager (panel LEDs, peers, the RF linkage).
const std::string kPub = "PubDeviceAllStateToServer";
// Power-on of the old board (the electric lock opens: output 17); ledVx63 is
// the smart-class power key's LED.
std::string power_on(int ledVx63)
{
    // Only LED 52 depends on the argument. The string ends with a comma so that further calls can
    // be appended.
    return "out 14=1,CntCtrlSetLed(11,1),CntCtrlSetLed(52," + std::to_string(ledVx63) +
           "),out 11=1,out 12=1,out "
           "17=1,CntCtrlSetLed(34,1),CntCtrlSetLed(51,0),CntCtrlSetLed(54,1),CntCtrlSetLed(0,1),"
           "CntCtrlSetLed(55,0),out 9=1,proc_rf_dev_linkage(1),";
}
// A normal power-on leaves the smart-class key's LED off; kSmartClassOn and kSmartClassOnHdbt pass
// 1.
const std::string kPowerOn = power_on(0);
// Power-off: the microphones (decoder board and LED), then the outlets
// where the board has them.
std::string power_off(const std::string& mics, const std::string& outlet, const std::string& screen)
{
    // LED 54 is put out twice in this sequence, and both calls are part of the expected record.
    // The three arguments are the places where the boards differ; an empty one leaves no gap,
    // because each part brings its own comma.
    return "CntCtrlSetLed(11,0),CntCtrlSetLed(14,0),CntCtrlSetLed(13,0),CntCtrlSetLed(52,0),CntCtrlSetLed(53,0),"
           "CntCtrlSetLed(54,0),CntCtrlSetLed(55,1),CntCtrlSetLed(51,0),CntCtrlSetLed(54,0)," +
           mics + "CntCtrlSetLed(9,0),SendPowerOffCmd,SendInfoTolinkagePc(2)," + outlet +
           "SendMsgToFaceAiMgmt(1),CntCtrlSetLed(0,3)," + screen + "proc_rf_dev_linkage(0),";
}
const std::string kPowerOff = power_off("out 14=0,CntCtrlSetLed(10,0),", "out 12=0,", "out 9=0,");
// Compared with the old board, outputs 11, 17 and 9 are missing and LED 10 is lit.
const std::string kQm74PowerOnOpen =
    "out 14=1,CntCtrlSetLed(11,1),CntCtrlSetLed(52,0),CntCtrlSetLed(34,1),out 12=1,CntCtrlSetLed(51,0),"
    "CntCtrlSetLed(54,1),CntCtrlSetLed(0,1),CntCtrlSetLed(55,0),CntCtrlSetLed(10,1),proc_rf_dev_linkage(1),";
// The qm74 box keeps its microphone on and has no such outlets.
const std::string kQm74PowerOffClose = power_off("CntCtrlSetLed(10,1),out 14=0,", "", "");
const std::string kProjectorOpen = "out 8=1,";  // the projector's mains relay
// Ends without a comma, since no publication follows when the projector is left alone.
const std::string kSmartClassOn = power_on(1) + "CntCtrlSetLed(53,1),CntCtrlSetLed(54,0),CntCtrlSetLed(55,0)";
// LEDs 53 and 54 swap their values compared with kSmartClassOn, and the comma at the end leaves
// room for the publication.
const std::string kSmartClassOnHdbt = power_on(1) + "CntCtrlSetLed(53,0),CntCtrlSetLed(54,1),CntCtrlSetLed(55,0),";

class MgmrDispatchTest : public MgmrTest {
   protected:
    void SetUp() override
    {
        MgmrTest::SetUp();
        // An enabled system with the room off is the common starting point; cases that need
        // something else change it in their setup.
        enabled(true);
        room(false);
    }
};

TEST_F(MgmrDispatchTest, TableHoldsEveryTypeAtItsIndexAndIgnoresTheUnusedOnes)
{
    // These types have an entry but no handler, and except for 69 they have a name.
    const std::vector<unsigned> ignored = {19, 20, 24, 25, 26, 35, 36, 69, 91, 92, 97, 99};
    // The end is included: the table has an entry for eSVC_MSG_TYPE_MAX too, without a handler
    // like entry 0.
    for (unsigned t = 0; t <= eSVC_MSG_TYPE_MAX; ++t) {
        const tMgmrDispatchEntry& e = g_mgmr_dispatch_table[t];
        // The table is indexed by message type, so an entry that is missing or out of place would
        // send messages to the wrong handler.
        EXPECT_EQ(e.type, t);
        const bool isIgnored = std::find(ignored.begin(), ignored.end(), t) != ignored.end();
        if (t == 0 || t == eSVC_MSG_TYPE_MAX || isIgnored) {
            EXPECT_EQ(e.handler, nullptr) << t;
        } else {
            EXPECT_NE(e.handler, nullptr) << t;
        }
        EXPECT_EQ(e.name == nullptr, t == 69) << t;
    }
    EXPECT_STREQ(g_mgmr_dispatch_table[eSVC_MSG_TYPE_WATCHDOG_TIME].name, "eSVC_MSG_TYPE_WATCHDOG_TIME");
}

TEST_F(MgmrDispatchTest, TypesOutsideTheRangeAreRefusedWithTheirText)
{
    // 0 lies below the valid range and 65535 is the largest value the 16-bit type can hold.
    for (uint16_t type : {0, 140, 141, 65535}) {
        OwnedMsg m(type);
        testing::internal::CaptureStdout();
        EXPECT_EQ(CntCtrlRcvMsgProc(m.msg), eMGMR_DISPATCH_INVALID);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Central ctrl received invalid msgType:" + std::to_string(type) + " \r\n");
    }
    // A null message is refused like an invalid type, before its fields are read.
    EXPECT_EQ(CntCtrlRcvMsgProc(nullptr), eMGMR_DISPATCH_INVALID);
    EXPECT_EQ(mgmr_calls_joined(), "");
}

TEST_F(MgmrDispatchTest, IgnoredTypesDoNothing)
{
    // The result is IGNORED and not INVALID: these types are known, they just have no effect, even
    // with a payload.
    for (uint16_t type : {19, 20, 24, 25, 26, 35, 36, 69, 91, 92, 97, 99}) {
        OwnedMsg m(type, eMSG_SRC_TYPE_KEY, {1, 2, 3});
        EXPECT_EQ(CntCtrlRcvMsgProc(m.msg), eMGMR_DISPATCH_IGNORED) << type;
    }
    EXPECT_EQ(mgmr_calls_joined(), "");
}

TEST_F(MgmrDispatchTest, ShortPayloadIsDroppedWithAnErrorLine)
{
    // A type 83 report without a configured projector ends as DONE, so one is configured here for
    // the length to matter.
    configure_hdbt_prj();
    // Several lengths are one byte short of a payload used elsewhere: type 83 gets 18 bytes
    // against the 19 of hdbt_report, and type 47 gets 3 against the 4 of the projector pulses.
    const struct {
        uint16_t type;
        size_t len;
    } shorts[] = {{21, 0}, {47, 3}, {48, 0}, {83, 18}, {107, 263}, {122, 264}, {123, 0}, {127, 0}, {128, 0}, {129, 2}};
    for (const auto& s : shorts) {
        OwnedMsg m(s.type, eMSG_SRC_TYPE_MQTT, std::vector<uint8_t>(s.len, 1));
        testing::internal::CaptureStdout();
        EXPECT_EQ(CntCtrlRcvMsgProc(m.msg), eMGMR_DISPATCH_SHORT) << s.type;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("Error:  ", 0), 0u) << out;
        // The error line has to name the type, so that a dropped message can be traced in the log.
        EXPECT_NE(out.find("msgType:" + std::to_string(s.type)), std::string::npos) << out;
    }
    EXPECT_EQ(mgmr_calls_joined(), "");
}

TEST_F(MgmrDispatchTest, PowerProjectorAndDisplayTypes)
{
    // An empty function: rows that use it have no setup or no check, and the loop tests for that
    // before calling.
    const Step none;
    // Counts in the pulse payloads come with the most significant byte first and are added to the
    // stored value: 9 pulses on top of 1 give 10, and {0, 0, 1, 0} on top of 0 gives 256.
    const std::vector<DispatchCase> cases = {
        // Power on.
        {"panel key, option 0",
         1,
         eMSG_SRC_TYPE_KEY,
         {},
         none,
         kPowerOn + kPub,
         eMGMR_DISPATCH_PUBLISHED,
         room_is(true)},
        {"system disabled", 1, eMSG_SRC_TYPE_MQTT, {}, [] { enabled(false); }, "", eMGMR_DISPATCH_DONE, none},
        {"panel key, card option, room off",
         1,
         eMSG_SRC_TYPE_KEY,
         {},
         [] { MgmrTest::set_pwr_opt(1); },
         "",
         eMGMR_DISPATCH_DONE,
         none},
        {"server, card option, room off",
         1,
         eMSG_SRC_TYPE_MQTT,
         {},
         [] { MgmrTest::set_pwr_opt(1); },
         kPowerOn + kPub,
         eMGMR_DISPATCH_PUBLISHED,
         room_is(true)},
        {"panel key, inserted-card option, room on",
         1,
         eMSG_SRC_TYPE_KEY,
         {},
         [] {
             // Without an inserted card, option 2 would not be a plain power-on; here the room is
             // on already, so no outputs switch and only the class extension is dropped.
             MgmrTest::set_pwr_opt(2);
             room(true);
             sys_state_set_server_alarm_extend_time_value_sec(300);
         },
         "PubDeviceAllStateToServer",
         eMGMR_DISPATCH_PUBLISHED,
         // Power-on of a room that is on drops the server's class extension.
         [] { EXPECT_EQ(sys_state_get_server_alarm_extend_time_value_sec(), 0u); }},
        // Power off.
        {"inserted authenticated card keeps the room on",
         2,
         eMSG_SRC_TYPE_KEY,
         {},
         [] {
             MgmrTest::set_pwr_opt(2);
             room(true);
             authenticated_card(false);
         },
         "",
         eMGMR_DISPATCH_DONE,
         none},
        {"card removed",
         2,
         eMSG_SRC_TYPE_KEY,
         {},
         [] {
             // Same option as in the row above, but the card has left, so the key may now switch
             // the room off.
             MgmrTest::set_pwr_opt(2);
             room_on_with_outputs();
             authenticated_card(true);
         },
         kPowerOff + kPub,
         eMGMR_DISPATCH_PUBLISHED,
         room_is(false)},
        {"disabled system still powers off",
         2,
         eMSG_SRC_TYPE_MQTT,
         {},
         [] {
             // The enable state blocks power-on and the opening of a projector, but not the way to
             // the off state.
             enabled(false);
             room_on_with_outputs();
         },
         kPowerOff + kPub,
         eMGMR_DISPATCH_PUBLISHED,
         room_is(false)},
        // First projector.
        {"open, disabled", 3, eMSG_SRC_TYPE_KEY, {}, [] { enabled(false); }, "", eMGMR_DISPATCH_DONE, none},
        {"open on qm74 with the room off",
         3,
         eMSG_SRC_TYPE_KEY,
         {},
         [] { CntSetBoardVersion(kQm74Board); },
         kQm74PowerOnOpen + kPub,
         eMGMR_DISPATCH_PUBLISHED,
         [] {
             // On this board the projector key brings up the whole room, not just the projector.
             EXPECT_EQ(sys_state_get_sys_power(), eOS_TRUE);
             EXPECT_EQ(sys_state_get_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OPENING);
         }},
        {"open, other box",
         3,
         eMSG_SRC_TYPE_KEY,
         {},
         [] { room(true); },
         kProjectorOpen + kPub,
         eMGMR_DISPATCH_PUBLISHED,
         [] { EXPECT_EQ(sys_state_get_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OPENING); }},
        {"close on qm74, room on, projector working",
         4,
         eMSG_SRC_TYPE_KEY,
         {},
         [] {
             // A working projector may be closed, and on this board the room goes off with it.
             CntSetBoardVersion(kQm74Board);
             room_on_with_outputs();
             sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
         },
         kQm74PowerOffClose + kPub,
         eMGMR_DISPATCH_PUBLISHED,
         [] {
             EXPECT_EQ(sys_state_get_sys_power(), eOS_FALSE);
             EXPECT_EQ(sys_state_get_project_state(), eCNT_CTRL_PRJ_PWR_STAT_CLOSING);
         }},
        {"close on qm74, projector opening",
         4,
         eMSG_SRC_TYPE_KEY,
         {},
         [] {
             CntSetBoardVersion(kQm74Board);
             room(true);
             sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_OPENING);
         },
         // The room stays on; a projector on its way up is not closed.
         "PubDeviceAllStateToServer",
         eMGMR_DISPATCH_PUBLISHED,
         [] {
             EXPECT_EQ(sys_state_get_sys_power(), eOS_TRUE);
             EXPECT_EQ(sys_state_get_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OPENING);
         }},
        // Run times.
        {"reset run time",
         21,
         eMSG_SRC_TYPE_NET,
         {0},
         [] {
             // Both times start above zero, so that the row shows which one the payload byte
             // selects: 0 clears the run time, 1 the lamp time.
             sys_state_set_proj_time(500);
             sys_state_set_proj_lamp_time(700);
         },
         "",
         eMGMR_DISPATCH_DONE,
         [] {
             EXPECT_EQ(sys_state_get_proj_time(), 0u);
             EXPECT_EQ(sys_state_get_proj_lamp_time(), 700u);
         }},
        {"reset lamp time",
         21,
         eMSG_SRC_TYPE_NET,
         {1},
         [] {
             sys_state_set_proj_time(500);
             sys_state_set_proj_lamp_time(700);
         },
         "",
         eMGMR_DISPATCH_DONE,
         [] {
             EXPECT_EQ(sys_state_get_proj_time(), 500u);
             EXPECT_EQ(sys_state_get_proj_lamp_time(), 0u);
         }},
        // Lamp current.
        {"lamp on",
         22,
         eMSG_SRC_TYPE_GPIO,
         {},
         [] { sys_state_set_proj_trouble(eOS_TRUE); },
         "CntCtrlSendCmdToPrj,PubDeviceAllStateToServer",
         eMGMR_DISPATCH_PUBLISHED,
         [] {
             // The timer takes the configured power-off delay, or 30 when that setting is zero.
             EXPECT_EQ(cnt_mgmr().timers.PrjLampTimer,
                       sys_cfg_get_prj_pwr_off_delay() != 0 ? sys_cfg_get_prj_pwr_off_delay() : 30u);
             EXPECT_EQ(sys_state_get_proj_lamp(), eOS_TRUE);
             EXPECT_EQ(sys_state_get_proj_trouble(), 0);
         }},
        {"lamp off while working records a trouble",
         23,
         eMSG_SRC_TYPE_GPIO,
         {},
         [] {
             // The lamp has to count as lit before, with the projector working, for its going out
             // to be a trouble.
             sys_state_set_proj_lamp(eOS_TRUE);
             sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
         },
         "PubDeviceAllStateToServer",
         eMGMR_DISPATCH_PUBLISHED,
         [] {
             EXPECT_EQ(sys_state_get_proj_lamp(), eOS_FALSE);
             EXPECT_EQ(sys_state_get_proj_trouble(), 1);
             EXPECT_EQ(cnt_mgmr().timers.PrjLampTimer, 0u);
         }},
        {"lamp off while warming up extends the lamp timer",
         23,
         eMSG_SRC_TYPE_GPIO,
         {},
         [] {
             sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_OPENING);
             // A timer still running at 5 shows that the extension is added to the rest: 5 + 70 =
             // 75.
             cnt_mgmr().timers.PrjLampTimer = 5;
         },
         "PubDeviceAllStateToServer",
         eMGMR_DISPATCH_PUBLISHED,
         [] {
             EXPECT_EQ(sys_state_get_proj_trouble(), 0);
             EXPECT_EQ(cnt_mgmr().timers.PrjLampTimer, 75u);
         }},
        // Current-sense reports.
        {"projector pulses",
         47,
         eMSG_SRC_TYPE_GPIO,
         {0, 0, 0, 9},
         [] { sys_state_set_dev_cur_pwr_st_val(1, 1); },
         "",
         eMGMR_DISPATCH_DONE,
         [] { EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(1), 10u); }},
        {"box pulses",
         48,
         eMSG_SRC_TYPE_GPIO,
         {0, 0, 1, 0},
         [] { sys_state_set_dev_cur_pwr_st_val(0, 0); },
         "",
         eMGMR_DISPATCH_DONE,
         [] { EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(0), 256u); }},
        // HDBaseT projector.
        {"open HDBaseT",
         77,
         eMSG_SRC_TYPE_KEY,
         {},
         [] {
             // The projector needs both a type name and the COM control interface, which this
             // helper sets together.
             hdbt_prj_on_serial_link(true);
             room(true);
         },
         kPub,
         eMGMR_DISPATCH_PUBLISHED,
         [] { EXPECT_EQ(sys_state_get_hdbt_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OPENING); }},
        {"close HDBaseT",
         78,
         eMSG_SRC_TYPE_KEY,
         {},
         [] {
             hdbt_prj_on_serial_link(true);
             room(true);
             sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
         },
         kPub,
         eMGMR_DISPATCH_PUBLISHED,
         [] { EXPECT_EQ(sys_state_get_hdbt_project_state(), eCNT_CTRL_PRJ_PWR_STAT_CLOSING); }},
        {"HDBaseT report without a configured projector", 83, eMSG_SRC_TYPE_KEY, hdbt_report(1, 1, 7, 300, 40), none,
         "", eMGMR_DISPATCH_DONE,
         [] {
             // Without a projector the whole report is passed over: neither the lamp nor the power
             // in slot 32 changes.
             EXPECT_EQ(sys_state_get_hdbt_proj_lamp(), eOS_FALSE);
             EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(32), 0u);
         }},
        {"HDBaseT lamp comes on", 83, eMSG_SRC_TYPE_KEY, hdbt_report(1, 1, 7, 300, 40),
         [] {
             configure_hdbt_prj();
             // A trouble from before is set so that the row can show the lamp clearing it.
             sys_state_set_hdbt_prj_trouble(eOS_TRUE);
         },
         "PubDeviceAllStateToServer", eMGMR_DISPATCH_PUBLISHED,
         [] {
             EXPECT_EQ(sys_state_get_hdbt_proj_lamp(), eOS_TRUE);
             EXPECT_EQ(sys_state_get_hdbt_prj_trouble(), 0);
             // The report index is kept because a later report with the same index must not be
             // counted again.
             EXPECT_EQ(sys_state_get_rf_dev_pwr_st_idx(32), 7);
             EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(32), 40u);
             EXPECT_EQ(sys_state_get_dev_cur_pwr_st_period(32), 300u);
         }},
        {"HDBaseT lamp goes out while warming up", 83, eMSG_SRC_TYPE_KEY, hdbt_report(1, 0, 7, 0, 0),
         [] {
             configure_hdbt_prj();
             // The lamp has to be lit in the state first; the report then is a change from on to
             // off.
             sys_state_set_hdbt_proj_lamp(eOS_TRUE);
             sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_OPENING);
         },
         "PubDeviceAllStateToServer", eMGMR_DISPATCH_PUBLISHED,
         [] {
             EXPECT_EQ(sys_state_get_hdbt_prj_trouble(), 0);
             // The same 70 as for the first projector, here without any time left over from the
             // setup.
             EXPECT_EQ(cnt_mgmr().timers.HdbtPrjLampTimer, 70u);
         }},
        {"HDBaseT lamp goes out while working", 83, eMSG_SRC_TYPE_KEY, hdbt_report(1, 0, 7, 0, 0),
         [] {
             configure_hdbt_prj();
             sys_state_set_hdbt_proj_lamp(eOS_TRUE);
             // Only the projector state differs from the row above: when it is working, the lost
             // lamp becomes a trouble instead of a longer timer.
             sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
         },
         "PubDeviceAllStateToServer", eMGMR_DISPATCH_PUBLISHED, [] { EXPECT_EQ(sys_state_get_hdbt_prj_trouble(), 1); }},
        {"HDBaseT lamp report in a multi-screen class only counts power", 83, eMSG_SRC_TYPE_KEY,
         hdbt_report(1, 1, 9, 300, 40),
         [] {
             configure_hdbt_prj();
             cnt_smart_class_cfg sc{};
             // In this class type the lamp part of the report is skipped while its power is still
             // counted, so nothing is published.
             sc.clasType = 1;
             save_smart_class_cfg(&sc);
         },
         "", eMGMR_DISPATCH_DONE,
         [] {
             EXPECT_EQ(sys_state_get_hdbt_proj_lamp(), eOS_FALSE);
             EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(32), 40u);
         }},
        // Smart-class power key.
        // The room comes on; nothing more to publish when the HDBaseT projector
        // is left as it is.
        {"smart-class key, no change",
         104,
         eMSG_SRC_TYPE_KEY,
         {},
         none,
         kSmartClassOn,
         eMGMR_DISPATCH_DONE,
         room_is(true)},
        {"smart-class key opens the HDBaseT projector",
         104,
         eMSG_SRC_TYPE_KEY,
         {},
         [] {
             // The projector is opened together with the room only when it is configured on the
             // serial link and the all-power-on flag is set.
             hdbt_prj_on_serial_link(true);
             sys_state_set_cnt_all_pwr_on_flag(eOS_TRUE);
         },
         kSmartClassOnHdbt + kPub,
         eMGMR_DISPATCH_PUBLISHED,
         [] { EXPECT_EQ(sys_state_get_hdbt_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OPENING); }},
        // Shield device and electric clock.
        {"shield on",
         111,
         eMSG_SRC_TYPE_MQTT,
         {},
         [] { shield_on_screen_interface(0); },
         "out 9=1,PubDeviceAllStateToServer",
         eMGMR_DISPATCH_PUBLISHED,
         [] { EXPECT_EQ(sys_cfg_get_shield_device_state(), 1); }},
        {"shield off",
         112,
         eMSG_SRC_TYPE_MQTT,
         {},
         [] {
             shield_on_screen_interface(1);
             // Stored as on beforehand, so that the saved state has to change along with the
             // output.
             save_shield_device_state(1);
         },
         "out 9=0,PubDeviceAllStateToServer",
         eMGMR_DISPATCH_PUBLISHED,
         [] { EXPECT_EQ(sys_cfg_get_shield_device_state(), 0); }},
        {"clock on",
         113,
         eMSG_SRC_TYPE_MQTT,
         {},
         none,
         "PubDeviceAllStateToServer",
         eMGMR_DISPATCH_PUBLISHED,
         [] { EXPECT_EQ(sys_cfg_get_ele_clock_state(), eELE_CLOCK_STATE_ON); }},
        {"clock off",
         114,
         eMSG_SRC_TYPE_MQTT,
         {},
         none,
         "PubDeviceAllStateToServer",
         eMGMR_DISPATCH_PUBLISHED,
         [] { EXPECT_EQ(sys_cfg_get_ele_clock_state(), eELE_CLOCK_STATE_OFF); }},
        // Huawei screens.
        {"screen open",
         127,
         eMSG_SRC_TYPE_MQTT,
         {4, 9, 9},
         none,
         "SendMsgToHuaWeiScreen(1,10,1)",
         eMGMR_DISPATCH_DONE,
         none},
        {"screen close",
         128,
         eMSG_SRC_TYPE_MQTT,
         {4},
         none,
         "SendMsgToHuaWeiScreen(0,10,1)",
         eMGMR_DISPATCH_DONE,
         none},
        {"screen channel",
         129,
         eMSG_SRC_TYPE_MQTT,
         {1, 2, 3},
         none,
         "SendMsgToHuaWeiScreen(5,10,3)",
         eMGMR_DISPATCH_DONE,
         none},
        {"screen, disabled", 127, eMSG_SRC_TYPE_MQTT, {4}, [] { enabled(false); }, "", eMGMR_DISPATCH_DONE, none},
        // The tick: published only when it changed something.
        {"tick with nothing due", 31, eMSG_SRC_TYPE_TIMER, {}, none, "", eMGMR_DISPATCH_DONE, none},
        {"tick closes the electric lock",
         31,
         eMSG_SRC_TYPE_TIMER,
         {},
         [] {
             sys_state_set_lock_state(eOS_TRUE);
             SetCntGpioOut(eGPIO_OUT_TYPE_ELE_LOCK, 1);
             // One tick is left, so this very message runs the timer out, closes the lock and
             // publishes the change.
             cnt_mgmr().timers.ExtLockPwrTimer = 1;
         },
         "out 17=0,PubDeviceAllStateToServer",
         eMGMR_DISPATCH_PUBLISHED,
         [] { EXPECT_EQ(sys_state_get_lock_state(), eOS_FALSE); }},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh fixture. The framework has already called SetUp once, so TearDown
        // comes first, and the last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        if (c.setup) c.setup();
        // After the setup, since preparing outputs is recorded as well and would mix with the
        // expected calls.
        mgmr_calls().clear();
        OwnedMsg m(c.type, c.src, c.data);
        testing::internal::CaptureStdout();
        const eMgmrDispatchResult r = CntCtrlRcvMsgProc(m.msg);
        // Ends the capture and drops the text; these rows do not judge the printed output.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(mgmr_calls_joined(), c.calls);
        if (c.check) c.check();
        // Takes back the projector and its control interface, so that the next row starts without
        // one.
        hdbt_prj_on_serial_link(false);
    }
}

TEST_F(MgmrDispatchTest, HdbtReportWithTheSameIndexCountsPowerOnce)
{
    configure_hdbt_prj();
    // The same report twice with index 11: the second one adds nothing, so the power stays 25 and
    // does not become 50.
    for (int i = 0; i < 2; ++i) {
        OwnedMsg m(83, eMSG_SRC_TYPE_KEY, hdbt_report(2, 0, 11, 300, 25));
        EXPECT_EQ(CntCtrlRcvMsgProc(m.msg), eMGMR_DISPATCH_DONE);
    }
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(32), 25u);
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_period(32), 300u);
    // A new index makes the report count again: 25 + 5 = 30.
    OwnedMsg next(83, eMSG_SRC_TYPE_KEY, hdbt_report(2, 0, 12, 300, 5));
    CntCtrlRcvMsgProc(next.msg);
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(32), 30u);
}

TEST_F(MgmrDispatchTest, AmplifierOnlyWithTheRoomOff)
{
    // No audio source at the start, so the laptop found afterwards must come from the default
    // source set in the next line.
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_NONE);
    sys_state_set_def_av(eAV_SRC_LAPTOP);
    OwnedMsg m(98, eMSG_SRC_TYPE_KEY);
    EXPECT_EQ(CntCtrlRcvMsgProc(m.msg), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(mgmr_calls_joined(),
              "CntCtrlSetLed(10,1),out 14=1,CntCtrlSetLed(55,0),CntCtrlSetLed(54,0),"
              "CntCtrlSetLed(51,1),PubDeviceAllStateToServer");
    EXPECT_EQ(sys_state_get_only_aud_amp_on_flag(), eOS_TRUE);
    EXPECT_EQ(sys_state_get_mic_state(), eOS_TRUE);
    EXPECT_EQ(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_LAPTOP);
    // Switching the microphone on starts the open delay at 8.
    EXPECT_EQ(cnt_mgmr().timers.gMicOpenDelayTime, 8u);
}

TEST_F(MgmrDispatchTest, AmplifierOnlyWithTheRoomOnSwitchesAllButMicrophoneAndAmplifierOff)
{
    // Starts from the opposite of the expected end: room on, muted, microphone off, smart-class
    // key flag set and card authenticated.
    room(true);
    sys_state_set_mute(eOS_TRUE);
    sys_state_set_mic_state(eOS_FALSE);
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_PC);
    sys_state_set_vx63_pwr_key_flag(eOS_TRUE);
    cnt_mgmr().gIcCardCtrlInfo.authSt = eAUTH_STATUS_SUCC;
    // The outlets that go off: extended power 1 and the screen interface.
    SetCntGpioOut(eGPIO_OUT_TYPE_EXT_DEV_PWR1, 1);
    SetCntGpioOut(eGPIO_OUT_TYPE_SCR_UP, 1);
    mgmr_calls().clear();
    OwnedMsg m(98, eMSG_SRC_TYPE_KEY);
    EXPECT_EQ(CntCtrlRcvMsgProc(m.msg), eMGMR_DISPATCH_PUBLISHED);
    // The room's switch-off comes first and the microphone and amplifier LEDs after it. Output 14
    // is not in the list, because the decoder board is not switched off here.
    EXPECT_EQ(mgmr_calls_joined(),
              "CntCtrlSetLed(11,0),CntCtrlSetLed(14,0),CntCtrlSetLed(13,0),CntCtrlSetLed(52,0),"
              "CntCtrlSetLed(9,0),SendPowerOffCmd,SendInfoTolinkagePc(2),out 12=0,"
              "SendMsgToFaceAiMgmt(1),CntCtrlSetLed(0,3),out 9=0,proc_rf_dev_linkage(0),"
              "CntCtrlSetLed(10,1),CntCtrlSetLed(55,0),CntCtrlSetLed(54,0),CntCtrlSetLed(51,1),"
              "PubDeviceAllStateToServer");
    EXPECT_EQ(sys_state_get_sys_power(), eOS_FALSE);
    EXPECT_EQ(sys_state_get_mute(), eOS_FALSE);
    EXPECT_EQ(sys_state_get_mic_state(), eOS_TRUE);
    EXPECT_EQ(sys_state_get_vx63_pwr_key_flag(), eOS_FALSE);
    // The card has to authenticate again; its earlier success does not outlast the switch-off.
    EXPECT_EQ(cnt_mgmr().gIcCardCtrlInfo.authSt, eAUTH_STATUS_REQ);
}

}  // namespace

namespace {

TEST(MgmrAccessorTest, RfCommandBits)
{
    // The rows fit two rules: bit 0x40 marks a local action, whatever the other bits are, and the
    // air mode is valid when the low four bits are 9 or more. So 0x08 and 0xC8 just miss the air
    // mode, while 0xC9 meets both rules.
    const struct {
        uint8_t cmd;
        eOsBool localAct;
        eOsBool airMode;
    } cases[] = {
        {0x00, eOS_FALSE, eOS_FALSE}, {0x08, eOS_FALSE, eOS_FALSE}, {0x09, eOS_FALSE, eOS_TRUE},
        {0x0F, eOS_FALSE, eOS_TRUE},  {0x07, eOS_FALSE, eOS_FALSE}, {0x40, eOS_TRUE, eOS_FALSE},
        {0xC9, eOS_TRUE, eOS_TRUE},   {0xC8, eOS_TRUE, eOS_FALSE},
    };
    for (const auto& c : cases) {
        // Cast to int so that a failure prints the command as a number and not as a character.
        EXPECT_EQ(RfDevCmdSuportLocalAct(c.cmd), c.localAct) << int(c.cmd);
        EXPECT_EQ(IsValidRfAirModeCmd(c.cmd), c.airMode) << int(c.cmd);
    }
}

}  // namespace
