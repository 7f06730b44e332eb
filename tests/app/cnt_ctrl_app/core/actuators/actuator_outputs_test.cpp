// Outputs of the room actuators across the board variants: locks, decoder
// power, outlets, projector relay, shield device, hot-plug lines, monitor input
// and the signed-in user's record.
#include <cstring>
#include <functional>

#include "actuators_fixture.h"

namespace {

// Stands in the output column of the tables for "no output may change". It must stay different
// from the eGPIO_OUT_TYPE values, or a real output would be checked as an idle case.
constexpr int kNone = -1;

// One row of a table run by ActuatorOutputTest::run: the board version to set up, the operation to
// call and the output level it must leave behind. The level is not looked at when output is kNone;
// those rows just carry a 0.
struct OutputCase {
    const char* what;
    uint8_t version;
    std::function<void()> act;
    int output;  // kNone: the operation must change nothing
    int level;
};

}  // namespace

class ActuatorOutputTest : public ActuatorTest {
   protected:
    // Acting cases: the output is first driven to the other level, so the
    // operation must drive it. Idle cases: nothing may change on any output.
    // setup runs after the board type is set (which clears the hot-plug path).
    void run(const OutputCase& c, const std::function<void()>& setup = nullptr)
    {
        SCOPED_TRACE(c.what);
        board(c.version);
        if (setup) setup();
        // Without this step a case could pass because the output happened to be at the expected
        // level already. For level 1 the output starts at 0, for level 0 it starts at 1.
        if (c.output != kNone) SetCntGpioOut(c.output, c.level == 0 ? 1 : 0);
        // Comes after the preparation and right before the operation, so that output_changes()
        // counts what the operation did and not the setup.
        sim_board().clear_logs();
        c.act();
        if (c.output == kNone) {
            EXPECT_EQ(output_changes(), 0u);
        } else {
            EXPECT_EQ(out(c.output), c.level);
        }
    }
};

TEST_F(ActuatorOutputTest, LocksAndDecoderPowerPerBoard)
{
    // Changes the lock polarity in the advanced configuration. The setting has to outlast the
    // board() call that run() makes for each row, so it is set once per table and not per row.
    auto polarity = [this](uint8_t t) { adv([t](cnt_sys_adv_cfg& c) { c.elelockLevel = t; }); };
    polarity(0);
    // With polarity 0 the electric lock output follows the argument: open drives 1, close drives
    // 0. The rows also pin down which boards have which line: boards 1 and 3 leave the electric
    // lock alone, boards 0 and 4 the door lock, and versions 3, 5 and 6 the decoder. Idle rows
    // call both on and off, because a single call could go unnoticed if the output already had
    // that level.
    const OutputCase polarity0[] = {
        {"ele lock open, board 0", 0, [] { ele_lock_set(1); }, eGPIO_OUT_TYPE_ELE_LOCK, 1},
        {"ele lock close, board 0", 0, [] { ele_lock_set(0); }, eGPIO_OUT_TYPE_ELE_LOCK, 0},
        {"ele lock open, board 2", 2, [] { ele_lock_set(1); }, eGPIO_OUT_TYPE_ELE_LOCK, 1},
        {"ele lock open, board 4", 4, [] { ele_lock_set(1); }, eGPIO_OUT_TYPE_ELE_LOCK, 1},
        {"ele lock open, board 5", 5, [] { ele_lock_set(1); }, eGPIO_OUT_TYPE_ELE_LOCK, 1},
        {"ele lock, board 1", 1,
         [] {
             ele_lock_set(1);
             ele_lock_set(0);
         },
         kNone, 0},
        {"ele lock, board 3", 3,
         [] {
             ele_lock_set(1);
             ele_lock_set(0);
         },
         kNone, 0},
        {"door lock on, board 3", 3, [] { all_in_one_pc_door_lock_set(1); }, eGPIO_OUT_TYPE_DOOR_LOCK, 1},
        {"door lock off, board 5", 5, [] { all_in_one_pc_door_lock_set(0); }, eGPIO_OUT_TYPE_DOOR_LOCK, 0},
        {"door lock 2 is off, board 5", 5, [] { all_in_one_pc_door_lock_set(2); }, eGPIO_OUT_TYPE_DOOR_LOCK, 0},
        {"door lock, board 0", 0,
         [] {
             all_in_one_pc_door_lock_set(1);
             all_in_one_pc_door_lock_set(0);
         },
         kNone, 0},
        {"door lock, board 4", 4,
         [] {
             all_in_one_pc_door_lock_set(1);
             all_in_one_pc_door_lock_set(0);
         },
         kNone, 0},
        {"decoder on, board 0", 0, [] { decoder_mcu_state_set(1); }, eGPIO_OUT_TYPE_MA, 1},
        {"decoder off, board 1", 1, [] { decoder_mcu_state_set(0); }, eGPIO_OUT_TYPE_MA, 0},
        {"decoder on, board 4", 4, [] { decoder_mcu_state_set(1); }, eGPIO_OUT_TYPE_MA, 1},
        {"decoder, board 4 with VLAN", 6,
         [] {
             decoder_mcu_state_set(1);
             decoder_mcu_state_set(0);
         },
         kNone, 0},
        {"decoder, board 3", 3,
         [] {
             decoder_mcu_state_set(1);
             decoder_mcu_state_set(0);
         },
         kNone, 0},
        {"decoder, board 5", 5,
         [] {
             decoder_mcu_state_set(1);
             decoder_mcu_state_set(0);
         },
         kNone, 0},
    };
    // The table has to be run before the polarity changes below, since its rows expect the value
    // in force when act is called.
    for (const auto& c : polarity0) run(c);

    polarity(1);
    // The same calls as above with the levels swapped: open now drives 0 and close drives 1.
    const OutputCase polarity1[] = {
        {"inverted open, board 0", 0, [] { ele_lock_set(1); }, eGPIO_OUT_TYPE_ELE_LOCK, 0},
        {"inverted close, board 0", 0, [] { ele_lock_set(0); }, eGPIO_OUT_TYPE_ELE_LOCK, 1},
        {"inverted open, board 5", 5, [] { ele_lock_set(1); }, eGPIO_OUT_TYPE_ELE_LOCK, 0},
    };
    for (const auto& c : polarity1) run(c);
    polarity(7);  // any non-zero polarity inverts
    run({"polarity 7 open, board 2", 2, [] { ele_lock_set(1); }, eGPIO_OUT_TYPE_ELE_LOCK, 0});
}

TEST_F(ActuatorOutputTest, OutletsWriteTheirStateAndDriveTheirOutputPerBoard)
{
    projector_screen(false);
    // The second value belongs to the third outlet and the third value to the second one, as the
    // shield device test below shows: giving it the third value switches "010".
    power_interfaces(1, 2, 4);
    // outletsOn is the stored outlet state after the on call, one character per outlet, so "010"
    // means that the second is on. The same outlet can drive different outputs: the first one uses
    // EXT_DEV_PWR0 on boards 0 and 2 but EXT_DEV_PWR1 on boards 1, 3, 4 and 5. Where the output is
    // kNone the stored state must stay "000" too.
    struct Case {
        uint8_t version;
        void (*on)();
        void (*off)();
        const char* outletsOn;
        int output;  // kNone: nothing happens
    } cases[] = {
        {0, ext_pwr1_ctrl_on, ext_pwr1_ctrl_off, "100", eGPIO_OUT_TYPE_EXT_DEV_PWR0},
        {2, ext_pwr1_ctrl_on, ext_pwr1_ctrl_off, "100", eGPIO_OUT_TYPE_EXT_DEV_PWR0},
        {1, ext_pwr1_ctrl_on, ext_pwr1_ctrl_off, "100", eGPIO_OUT_TYPE_EXT_DEV_PWR1},
        {3, ext_pwr1_ctrl_on, ext_pwr1_ctrl_off, "100", eGPIO_OUT_TYPE_EXT_DEV_PWR1},
        {4, ext_pwr1_ctrl_on, ext_pwr1_ctrl_off, "100", eGPIO_OUT_TYPE_EXT_DEV_PWR1},
        {5, ext_pwr1_ctrl_on, ext_pwr1_ctrl_off, "100", eGPIO_OUT_TYPE_EXT_DEV_PWR1},
        {8, ext_pwr1_ctrl_on, ext_pwr1_ctrl_off, "000", kNone},  // qm74 box
        {0, ext_pwr2_ctrl_on, ext_pwr2_ctrl_off, "010", eGPIO_OUT_TYPE_EXT_DEV_PWR1},
        {2, ext_pwr2_ctrl_on, ext_pwr2_ctrl_off, "010", eGPIO_OUT_TYPE_EXT_DEV_PWR1},
        {1, ext_pwr2_ctrl_on, ext_pwr2_ctrl_off, "000", kNone},
        {4, ext_pwr2_ctrl_on, ext_pwr2_ctrl_off, "000", kNone},
        {0, cnt_local_ext_pwr3_ctrl_on, cnt_local_ext_pwr3_ctrl_off, "001", eGPIO_OUT_TYPE_SCR_UP},
        {5, cnt_local_ext_pwr3_ctrl_on, cnt_local_ext_pwr3_ctrl_off, "001", eGPIO_OUT_TYPE_SCR_UP},
        {1, cnt_local_ext_pwr3_ctrl_on, cnt_local_ext_pwr3_ctrl_off, "000", kNone},
    };
    for (const auto& c : cases) {
        // The version is cast to int because a uint8_t would be streamed as a character, not as a
        // number.
        SCOPED_TRACE(testing::Message() << "board version " << int(c.version) << ", outlets " << c.outletsOn);
        board(c.version);
        sim_board().clear_logs();
        c.on();
        EXPECT_EQ(outlets(), c.outletsOn);
        // Off is called before the check, so one count of 0 covers both directions.
        if (c.output == kNone) {
            c.off();
            EXPECT_EQ(output_changes(), 0u);
            continue;
        }
        // The stored state and the physical output are checked separately, as either could be
        // updated without the other. On followed by off also proves that the output really moves,
        // so no opposite level is needed beforehand.
        EXPECT_EQ(out(c.output), 1);
        c.off();
        EXPECT_EQ(outlets(), "000");
        EXPECT_EQ(out(c.output), 0);
    }
}

TEST_F(ActuatorOutputTest, ThirdOutletServesTheScreenWhenTheProjectorScreenIsInUse)
{
    board(0);
    projector_screen(true);
    // With the second value set to the screen, the third outlet must refuse the call: neither its
    // stored state nor an output may change.
    power_interfaces(1, ePOWER_INTERFACE_SCREEN, 4);
    sim_board().clear_logs();
    cnt_local_ext_pwr3_ctrl_on();
    EXPECT_EQ(outlets(), "000");
    EXPECT_EQ(output_changes(), 0u);

    // Changing just this assignment makes the same call work, so the refusal above came from the
    // purpose of the outlet and not from the board or the projector screen setting.
    power_interfaces(1, ePOWER_INTERFACE_SHIELD_DEVICE, 4);
    cnt_local_ext_pwr3_ctrl_on();
    EXPECT_EQ(outlets(), "001");
    EXPECT_EQ(out(eGPIO_OUT_TYPE_SCR_UP), 1);
    EXPECT_EQ(out(eGPIO_OUT_TYPE_SCR_DOWN), 0);
}

TEST_F(ActuatorOutputTest, ProjectorRelayPerBoardAndBox)
{
    // Besides the board, a row fixes the device id, the stored outlets, the room power and the
    // audio source. Boards 0 and 4 switch PROJ_PWR and the second outlet; board 1 and the qm74 box
    // use EXT_DEV_PWR1 and the first outlet. On board 1 the off call acts when the outlet is on,
    // the room is off and no broadcast is playing, whereas the qm74 row switches off in spite of
    // both. The two device ids differ in their first digit alone, which decides whether the on
    // call does anything on board 1.
    struct Case {
        const char* what;
        const char* devId;
        uint8_t version;
        const char* outletsBefore;
        eOsBool power;
        eAudiotType audio;
        bool on;
        const char* outletsAfter;
        int output, level;  // kNone: no output changes
    } cases[] = {
        {"board 0 on", "2812345678", 0, "000", eOS_FALSE, eAUDIO_TYPE_AUDIO_NONE, true, "010", eGPIO_OUT_TYPE_PROJ_PWR,
         1},
        {"board 0 off", "2812345678", 0, "010", eOS_TRUE, eAUDIO_TYPE_AUDIO_BRDCST, false, "000",
         eGPIO_OUT_TYPE_PROJ_PWR, 0},
        {"board 4 on", "2812345678", 4, "000", eOS_FALSE, eAUDIO_TYPE_AUDIO_NONE, true, "010", eGPIO_OUT_TYPE_PROJ_PWR,
         1},
        {"board 1 plain box on", "2812345678", 1, "000", eOS_FALSE, eAUDIO_TYPE_AUDIO_NONE, true, "000", kNone, 0},
        {"board 1 qm73 on", "4812345678", 1, "000", eOS_FALSE, eAUDIO_TYPE_AUDIO_NONE, true, "100",
         eGPIO_OUT_TYPE_EXT_DEV_PWR1, 1},
        {"board 1 qm73 already on", "4812345678", 1, "100", eOS_FALSE, eAUDIO_TYPE_AUDIO_NONE, true, "100", kNone, 0},
        {"qm74 on", "2812345678", 8, "000", eOS_FALSE, eAUDIO_TYPE_AUDIO_NONE, true, "100", eGPIO_OUT_TYPE_EXT_DEV_PWR1,
         1},
        {"qm74 off while the room is on", "2812345678", 8, "100", eOS_TRUE, eAUDIO_TYPE_AUDIO_BRDCST, false, "000",
         eGPIO_OUT_TYPE_EXT_DEV_PWR1, 0},
        {"board 1 off", "4812345678", 1, "100", eOS_FALSE, eAUDIO_TYPE_AUDIO_PC, false, "000",
         eGPIO_OUT_TYPE_EXT_DEV_PWR1, 0},
        {"board 1 off, room on", "4812345678", 1, "100", eOS_TRUE, eAUDIO_TYPE_AUDIO_NONE, false, "100", kNone, 0},
        {"board 1 off, broadcast", "2812345678", 1, "100", eOS_FALSE, eAUDIO_TYPE_AUDIO_BRDCST, false, "100", kNone, 0},
        {"board 1 off, outlet already off", "2812345678", 1, "000", eOS_FALSE, eAUDIO_TYPE_AUDIO_NONE, false, "000",
         kNone, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_device_id(c.devId);
        board(c.version);
        // The rows share one fixture, so the outlets, power and audio are written afresh for each;
        // otherwise the result of one row would be the starting state of the next.
        for (uint8_t n = 0; n < 3; ++n)
            sys_state_set_extend_dev_power(n, c.outletsBefore[n] == '1' ? eOS_TRUE : eOS_FALSE);
        sys_state_set_sys_power(c.power);
        sys_state_set_cur_audio(c.audio);
        // Same method as in run(): start from the opposite level, then clear the logs. In the
        // "already on" row the stored "100" alone must keep the call from writing.
        if (c.output != kNone) SetCntGpioOut(c.output, c.level == 0 ? 1 : 0);
        sim_board().clear_logs();
        if (c.on) {
            dev_set_prj_pwr_ctrl_on();
        } else {
            dev_set_prj_pwr_ctrl_off();
        }
        EXPECT_EQ(outlets(), c.outletsAfter);
        if (c.output == kNone) {
            EXPECT_EQ(output_changes(), 0u);
        } else {
            EXPECT_EQ(out(c.output), c.level);
        }
    }
}

TEST_F(ActuatorOutputTest, ShieldDeviceSwitchesEveryOutletGivenToIt)
{
    board(0);
    projector_screen(true);
    // Gives the shield device all three outlets, so one call has to switch three different outputs
    // and set the stored state to "111".
    power_interfaces(ePOWER_INTERFACE_SHIELD_DEVICE, ePOWER_INTERFACE_SHIELD_DEVICE, ePOWER_INTERFACE_SHIELD_DEVICE);
    shield_device_ctrl_power_on();
    EXPECT_EQ(outlets(), "111");
    EXPECT_EQ(out(eGPIO_OUT_TYPE_EXT_DEV_PWR0), 1);
    EXPECT_EQ(out(eGPIO_OUT_TYPE_SCR_UP), 1);
    EXPECT_EQ(out(eGPIO_OUT_TYPE_PROJ_PWR), 1);
    shield_device_ctrl_power_off();
    EXPECT_EQ(outlets(), "000");
    EXPECT_EQ(outputs().substr(8, 4), "0000");  // outputs 8..11

    // Outlets with another purpose stay as they are.
    power_interfaces(ePOWER_INTERFACE_EXTEND_POWER, ePOWER_INTERFACE_SCREEN, ePOWER_INTERFACE_SHIELD_DEVICE);
    // The steps above have already moved several outputs, so the log is cleared for the exact
    // count below. One change means that the two outlets with other purposes were not even
    // rewritten.
    sim_board().clear_logs();
    shield_device_ctrl_power_on();
    EXPECT_EQ(outlets(), "010");
    EXPECT_EQ(output_changes(), 1u);
    EXPECT_EQ(out(eGPIO_OUT_TYPE_PROJ_PWR), 1);

    // The board conditions of each outlet still apply: no outlet 0 on a qm74 box.
    board(8);
    power_interfaces(ePOWER_INTERFACE_SHIELD_DEVICE, ePOWER_INTERFACE_SCREEN, ePOWER_INTERFACE_MAIN_PROJ_POWER);
    // The previous step left "010" stored. The outlets are cleared by hand so that the "000" below
    // can show that the call set nothing.
    for (uint8_t n = 0; n < 3; ++n) sys_state_set_extend_dev_power(n, eOS_FALSE);
    sim_board().clear_logs();
    shield_device_ctrl_power_on();
    EXPECT_EQ(outlets(), "000");
    EXPECT_EQ(output_changes(), 0u);
}

TEST_F(ActuatorOutputTest, HotPlugLinesOnlyWhereThePathAnswered)
{
    // Builds the operation of a row. input and level are captured by value because the returned
    // function runs long after this call has ended.
    auto hpd = [](int input, int level) { return [input, level] { cnt_set_hdmi_hpd_st(input, level); }; };
    // hpdPresent says whether the hot-plug path answered. Inputs 1 and 2 map to PROJ_VGA_SEL_0 and
    // PROJ_VGA_SEL_1, and input 3 to MON_VGA_SEL_1 on version 7 but to nothing on version 4. Level
    // 5 must come out as 1. Inputs 0 and 4 lie just outside the range and must change nothing.
    struct Row {
        bool hpdPresent;
        OutputCase c;
    } rows[] = {
        {true, {"board 4 input 1", 4, hpd(1, 1), eGPIO_OUT_TYPE_PROJ_VGA_SEL_0, 1}},
        {true, {"board 4 input 2 level 5", 4, hpd(2, 5), eGPIO_OUT_TYPE_PROJ_VGA_SEL_1, 1}},
        {true, {"board 5 input 1 low", 5, hpd(1, 0), eGPIO_OUT_TYPE_PROJ_VGA_SEL_0, 0}},
        {true, {"board 4 with SFP input 3", 7, hpd(3, 1), eGPIO_OUT_TYPE_MON_VGA_SEL_1, 1}},
        {true,
         {"board 4 without SFP input 3", 4,
          [] {
              cnt_set_hdmi_hpd_st(3, 1);
              cnt_set_hdmi_hpd_st(3, 0);
          },
          kNone, 0}},
        {true,
         {"board 4 input 4", 4,
          [] {
              cnt_set_hdmi_hpd_st(4, 1);
              cnt_set_hdmi_hpd_st(4, 0);
          },
          kNone, 0}},
        {true,
         {"board 4 input 0", 7,
          [] {
              cnt_set_hdmi_hpd_st(0, 1);
              cnt_set_hdmi_hpd_st(0, 0);
          },
          kNone, 0}},
        {false,
         {"board 4 without hot-plug path", 4,
          [] {
              cnt_set_hdmi_hpd_st(1, 1);
              cnt_set_hdmi_hpd_st(1, 0);
          },
          kNone, 0}},
    };
    for (const auto& r : rows) {
        // The path is set through the setup hook because board() clears it; set any earlier, it
        // would be lost and the acting rows would fail. Capturing r by reference is fine here, as
        // run() calls the hook before it returns.
        run(r.c, [&r] { CntSetHdmiHpdSt(r.hpdPresent ? eOS_TRUE : eOS_FALSE); });
    }
    // Here the path is present, so a change count of 0 is down to the board. The loop also takes
    // in 0 and 4, one step beyond inputs 1 to 3.
    for (int input = 0; input <= 4; ++input) {
        board(2);
        CntSetHdmiHpdSt(eOS_TRUE);
        sim_board().clear_logs();
        cnt_set_hdmi_hpd_st(input, 1);
        cnt_set_hdmi_hpd_st(input, 0);
        EXPECT_EQ(output_changes(), 0u) << "board 2 input " << input;
    }
}

TEST_F(ActuatorOutputTest, MonitorInputIsSelectedOnceAndOnlyForThePcInputs)
{
    // Counts the log lines of the switch chip that start with 'W', so other traffic to it does not
    // affect the number.
    auto switchWrites = [] {
        size_t n = 0;
        for (const auto& line : sim_board().i2c_log(0, kSimAddrEp9442)) n += line[0] == 'W' ? 1 : 0;
        return n;
    };
    board(3);
    // Starts from the other PC input, so that the first selection below is a real change and has
    // to reach the chip.
    sys_state_set_cur_all_in_one_pc_mon(eHDMI_INPUT_TYPE_PC_LVDS);
    sim_board().clear_logs();
    all_in_one_pc_mon_ctrl_set_input(eHDMI_INPUT_TYPE_PC_HDMI);
    EXPECT_EQ(sys_state_get_cur_all_in_one_pc_mon(), eHDMI_INPUT_TYPE_PC_HDMI);
    EXPECT_EQ(switchWrites(), 1u);

    sim_board().clear_logs();
    // Three calls that must be ignored: the input already selected, an input that is not a PC one,
    // and a value outside the enumeration.
    all_in_one_pc_mon_ctrl_set_input(eHDMI_INPUT_TYPE_PC_HDMI);
    all_in_one_pc_mon_ctrl_set_input(eHDMI_INPUT_TYPE_LAPTOP);
    all_in_one_pc_mon_ctrl_set_input(static_cast<eHdmiInputType>(-1));
    EXPECT_EQ(sys_state_get_cur_all_in_one_pc_mon(), eHDMI_INPUT_TYPE_PC_HDMI);
    // Stricter than a write count of 0: the chip must not be accessed at all. The empty log also
    // means that the single write counted below belongs to the last selection.
    EXPECT_TRUE(sim_board().i2c_log(0, kSimAddrEp9442).empty());

    all_in_one_pc_mon_ctrl_set_input(eHDMI_INPUT_TYPE_PC_LVDS);
    EXPECT_EQ(sys_state_get_cur_all_in_one_pc_mon(), eHDMI_INPUT_TYPE_PC_LVDS);
    EXPECT_EQ(switchWrites(), 1u);
}

// Uses plain TEST without the actuator fixture, so it resets the manager itself before touching
// the record.
TEST(ActuatorAuthInfo, OnlyASignedInUserWithACardNumberIsReported)
{
    cnt_mgmr_reset();
    // A reference to the live record, not a copy: the rows below are written straight into it, and
    // GetIcAuthInfo() is expected to return its very address.
    icReadCtrlInfo& info = cnt_mgmr().gIcCardCtrlInfo;
    // idLen is given apart from id because the digits are copied without their terminator, which
    // the 31-digit row depends on.
    struct Case {
        eAuthStatus st;
        const char* id;
        size_t idLen;
        bool reported;
    } cases[] = {
        {eAUTH_STATUS_SUCC, "1234567890", 10, true},
        {eAUTH_STATUS_SUCC, "", 0, false},
        {eAUTH_STATUS_REQ, "1234567890", 10, false},
        {eAUTH_STATUS_FAILED, "1234567890", 10, false},
        // 31 digits fill the field without a terminator: still a card number.
        {eAUTH_STATUS_SUCC, "1234567890123456789012345678901", 31, true},
    };
    for (const auto& c : cases) {
        // Wipes the row before. The zeros also terminate the shorter numbers: ten digits are
        // followed by zero bytes, and the empty id is zeros throughout.
        std::memset(&info, 0, sizeof info);
        info.authSt = c.st;
        std::memcpy(info.icId, c.id, c.idLen);
        EXPECT_EQ(GetIcAuthInfo(), c.reported ? &info : nullptr) << c.st << " '" << c.id << "'";
        // The reports of other tasks read the card number from the store.
        ic_auth_info_publish();
        // One byte more than the longest card number, to leave room for the terminator. The buffer
        // is not initialised, so the getter must write an empty string even when it returns false.
        char id[MGMR_IC_CARD_ID_LEN + 1];
        EXPECT_EQ(sys_state_get_ic_auth_card_id(id, sizeof id), c.reported) << c.id;
        EXPECT_EQ(std::string(id), c.reported ? std::string(c.id, c.idLen) : "");
    }
    // The last row left a signed-in user in both places, so the two checks after this show that
    // clearing empties the store as well as the record.
    ic_auth_info_clear();
    char id[MGMR_IC_CARD_ID_LEN + 1];
    EXPECT_FALSE(sys_state_get_ic_auth_card_id(id, sizeof id));
    EXPECT_EQ(GetIcAuthInfo(), nullptr);
}
