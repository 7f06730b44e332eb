// RF device state, power statistics, display ports, wall boxes, auxiliary
// devices and face-recognition access data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "tests/support/temp_board_root.h"

namespace {

// Checks the store's indexed tables, from RF devices to auxiliary devices, and the
// face-recognition access data. Each table is filled through its setters and read back through
// copies or guards, with ids just past the end to show that they are ignored or yield an empty
// guard. Two tests go further and check derived results: the local RF actions computed from stored
// commands, and the averages over wall boxes. Guards that reach into a table are ended before the
// next call that changes the same data.
class StateTablesTest : public ::testing::Test {
   protected:
    // The tables outlive the fixture object, so without these resets one test would see the values
    // of the one before.
    void SetUp() override
    {
        state_rf_clear();
        state_86box_clear();
        cnt_clear_all_aux_dev_info();
        init_face_ai_uri_info();
        sys_state_reset_rf_dev_name_map();
    }
    TempBoardRoot root_;
};

TEST_F(StateTablesTest, RfElementAccessorsIgnoreIdsFrom32)
{
    sys_state_set_rf_dev_status(31, 0x5A);
    sys_state_set_rf_dev_status(32, 0x11);
    sys_state_set_rf_dev_cur_local_act(31, 0x77);
    sys_state_set_rf_dev_cur_local_act(32, 0x66);
    EXPECT_EQ(sys_state_get_special_rf_dev_status(31), 0x5A);
    // The setters above tried 0x11 on id 32; reading 0 shows the value was dropped.
    for (uint8_t id : {32, 33, 200}) {
        EXPECT_EQ(sys_state_get_special_rf_dev_status(id), 0) << int(id);
        EXPECT_EQ(sys_state_get_special_rf_dev_ctrl(id), 0) << int(id);
    }
    EXPECT_EQ(((*sys_state_get_rf_dev_cur_local_act())[31]), 0x77);
    {
        StoreGuard<tRfDevByteArray> ctrl = sys_state_get_rf_dev_ctrl();
        (*ctrl)[4] = 0xC9;
    }
    EXPECT_EQ(sys_state_get_special_rf_dev_ctrl(4), 0xC9);
}

TEST_F(StateTablesTest, OnlineMaskSetsAndClearsOneBit)
{
    struct Step {
        uint8_t id;
        uint32_t status;
        uint32_t mask;
    };
    // The mask carries over from step to step. Status 7 on id 3 sets one bit, 0x8, since any
    // non-zero status means online. Ids 40 and 32 must be rejected before the shift, because
    // shifting a 32-bit value by 32 or more is undefined.
    const Step steps[] = {
        {3, 7, 0x8}, {31, 1, 0x80000008}, {3, 0, 0x80000000}, {40, 1, 0x80000000}, {32, 1, 0x80000000}};
    for (const Step& s : steps) {
        sys_state_set_rf_dev_online_status(s.id, s.status);
        EXPECT_EQ(sys_state_get_rf_dev_online_status(), s.mask) << int(s.id) << "," << s.status;
    }
}

// Golden: command bytes, device types and the LCD map decide the local actions.
TEST_F(StateTablesTest, LocalActionsAreDerivedFromTheStoredCommands)
{
    cnt_smart_class_cfg smart;
    {
        // The settings are copied inside this block so that the guard is gone before
        // save_smart_class_cfg stores the changed copy.
        StoreGuard<const cnt_smart_class_cfg> g = sys_cfg_get_smart_class_cfg();
        smart = *g;
    }
    smart.clasType = eCLASS_TYPE_SMART_CLASS;
    // Bit n of this map stands for id n, so 1 << 6 selects id 6.
    smart.smtFirst16ChannelRfDevMap = 1u << 6;  // id 6 drives the LCD screens
    smart.smtSecond16ChannelRfDevMap = 0;
    save_smart_class_cfg(&smart);

    tRfDevName curtain;
    memset(&curtain, 0, sizeof(curtain));
    curtain.devType = RF_DEV_TYPE_CURTAIN;
    sys_state_set_rf_dev_name(5, &curtain);

    {
        StoreGuard<tRfDevByteArray> ctrl = sys_state_get_rf_dev_ctrl();
        (*ctrl)[0] = 0x41;
        (*ctrl)[2] = 0x05;  // no top bits: marked as "no local action"
        (*ctrl)[3] = 0xC9;  // both top bits: left alone
        (*ctrl)[4] = 0x4B;  // one top bit: becomes the local action
        (*ctrl)[5] = 0x83;  // curtain: (c & 0xF0) | 0x0A
        (*ctrl)[6] = 0x49;  // LCD id: no local action
    }
    {
        StoreGuard<tRfDevByteArray> curtains = sys_state_get_rf_curtain_last_cmd();
        (*curtains)[9] = 0x12;
    }
    // Runs last because it reads the smart-class settings, the device types and the command bytes
    // prepared above.
    sys_state_init_rf_dev_cur_local_act();

    // Id 1 had no command, so 0x00 becomes 0xC0; id 2 goes from 0x05 to 0x05 | 0xC0 = 0xC5. The
    // other command bytes stay as they were.
    const uint8_t expectCtrl[7] = {0x41, 0xC0, 0xC5, 0xC9, 0x4B, 0x83, 0x49};
    // Id 0 gets 0xC8 and not its own command 0x41. Id 4 repeats its command, and curtain id 5
    // gives (0x83 & 0xF0) | 0x0A = 0x8A.
    const uint8_t expectAct[7] = {0xC8, 0x00, 0x00, 0x00, 0x4B, 0x8A, 0x00};
    for (uint8_t i = 0; i < 7; ++i) {
        EXPECT_EQ(sys_state_get_special_rf_dev_ctrl(i), expectCtrl[i]) << int(i);
        EXPECT_EQ(((*sys_state_get_rf_dev_cur_local_act())[i]), expectAct[i]) << int(i);
    }
    EXPECT_EQ(((*sys_state_get_rf_curtain_last_cmd())[9]), 0);
    // Id 31 was never given a command, so its 0xC0 shows that the pass reaches the last device.
    EXPECT_EQ(sys_state_get_special_rf_dev_ctrl(31), 0xC0);
}

TEST_F(StateTablesTest, PowerStatisticsCoverDevices0To32)
{
    // This table has 33 entries, one more than the RF device tables, so 32 is still valid here and
    // 33 is the first id refused.
    sys_state_set_dev_hr_st_val(32, 99);
    sys_state_set_dev_hr_st_val(33, 98);
    EXPECT_EQ(sys_state_get_dev_hr_st_val(32), 99u);
    EXPECT_EQ(sys_state_get_dev_hr_st_val(33), 0u);
    sys_state_set_rf_dev_pwr_st_idx(33, 7);
    EXPECT_EQ(sys_state_get_rf_dev_pwr_st_idx(33), 0);

    sys_state_set_cnt_pwr_st_idx(5);
    sys_state_set_dev_cur_pwr_st_val(0, 1);
    ResetDevPwrStStatus();
    for (uint8_t i = 0; i < 33; ++i) {
        // After a reset a device's index is 0xFFFF, while the index read by
        // sys_state_get_cnt_pwr_st_idx goes back to 0.
        EXPECT_EQ(sys_state_get_rf_dev_pwr_st_idx(i), 0xFFFF) << int(i);
        EXPECT_EQ(sys_state_get_dev_hr_st_val(i), 0u) << int(i);
    }
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(0), 0u);
    EXPECT_EQ(sys_state_get_cnt_pwr_st_idx(), 0);
}

TEST_F(StateTablesTest, DisplayPortsAboveTwoHaveNoState)
{
    tDispPortSt st;
    memset(&st, 0, sizeof(st));
    st.dispPortSt = 1;
    // A mark at index 255 shows that the copy reaches past the first 128-byte EDID block.
    st.edid[255] = 0xAB;
    sys_state_set_cnt_hdmi_hpd_st(eCNT_DISP_PORT_TYPE_MON_LCD, st);
    sys_state_set_cnt_hdmi_hpd_st(3, st);
    EXPECT_EQ(sys_state_get_cnt_hdmi_hpd_st(2)->edid[255], 0xAB);
    EXPECT_FALSE(sys_state_get_cnt_hdmi_hpd_st(3));
    sys_state_reset_cnt_hdmi_hpd_st();
    EXPECT_EQ(sys_state_get_cnt_hdmi_hpd_st(2)->dispPortSt, 0);
}

TEST_F(StateTablesTest, WallBoxAverages)
{
    struct Box {
        uint8_t id;
        int16_t temperature;
        int16_t humidity;
    };
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        int result;
        uint16_t temperature;
        uint16_t humidity;
    };
    // Results are sign and magnitude: 0x4000 marks a valid value and 0x8000 a negative one, so -35
    // becomes 0xC000 | 35. The mean of 215 and 225 is 220, and 21 / 2 is cut to 10. One bad
    // reading drops the whole box: with 700 as temperature, box 5 loses its humidity too, leaving
    // 500 and not 400.
    const Case cases[] = {
        {"two boxes", {{2, 215, 400}, {3, 225, 410}}, 0, 0x4000 | 220, 0x4000 | 405},
        {"negative", {{4, -35, 300}}, 0, 0xC000 | 35, 0x4000 | 300},
        {"out of range dropped", {{5, 700, 300}, {6, 200, 500}}, 0, 0x4000 | 200, 0x4000 | 500},
        {"ids 0 and 1 not counted", {{0, 100, 100}, {1, 100, 100}}, -1, 0, 0},
        {"only invalid", {{7, 20, 1001}}, -1, 0, 0},
        {"truncated toward zero", {{2, 10, 10}, {3, 11, 11}}, 0, 0x4000 | 10, 0x4000 | 10},
    };
    for (const Case& c : cases) {
        state_86box_clear();
        for (const Box& b : c.boxes) sys_state_set_86box_rep_info(b.id, {eOS_TRUE, b.temperature, b.humidity});
        // Non-zero starting values prove that the outputs are written, and set to 0 when the call
        // returns -1.
        uint16_t t = 1, h = 1;
        uint32_t illu = 1;
        EXPECT_EQ(GetCentDevTemperatureAndHumidity(&t, &h, &illu), c.result) << c.name;
        EXPECT_EQ(t, c.temperature) << c.name;
        EXPECT_EQ(h, c.humidity) << c.name;
        EXPECT_EQ(illu, 0u) << c.name;
    }
    // An entry outside the limits is invalidated, not just skipped.
    EXPECT_EQ(((*sys_state_get_86box_rep_info())[7]).infoValidF, eOS_FALSE);
    uint16_t t;
    // Boxes 2 and 3 of the last case are still stored, so -1 comes from the null pointers and not
    // from a lack of readings.
    EXPECT_EQ(GetCentDevTemperatureAndHumidity(&t, nullptr, nullptr), -1);
}

// Fills the four texts because a slot with one of them missing is not handed out. strcpy does not
// check length, so callers must pass texts that fit their fields.
aux_dev_info_Typedef aux(const char* name, const char* id)
{
    aux_dev_info_Typedef a;
    memset(&a, 0, sizeof(a));
    strcpy(a.devName, name);
    strcpy(a.devId, id);
    strcpy(a.version, "1.0");
    strcpy(a.platform, "SIGMA");
    return a;
}

TEST_F(StateTablesTest, AuxiliaryDeviceSlots)
{
    aux_dev_info_Typedef panel = aux("vx63", "2800000001");
    set_aux_dev_info(&panel);
    set_aux_dev_info(&panel);  // same device: same slot
    aux_dev_info_Typedef other = aux("vx70", "2800000001");
    set_aux_dev_info(&other);  // same id, other name: new slot
    // The guard must be tested before the next line dereferences it; ASSERT ends the test if the
    // slot is empty.
    ASSERT_TRUE(static_cast<bool>(cnt_get_aux_dev_info_by_idx(0)));
    EXPECT_STREQ(cnt_get_aux_dev_info_by_idx(0)->devName, "vx63");
    EXPECT_STREQ(cnt_get_aux_dev_info_by_idx(1)->devName, "vx70");
    EXPECT_FALSE(cnt_get_aux_dev_info_by_idx(2));
    EXPECT_FALSE(cnt_get_aux_dev_info_by_idx(32));
    EXPECT_EQ(IsSupportVx70(), 1);

    clear_aux_dev_info(&other);
    EXPECT_FALSE(cnt_get_aux_dev_info_by_idx(1));
    EXPECT_EQ(IsSupportVx70(), 0);

    // A slot with a missing text is not handed out.
    aux_dev_info_Typedef partial = aux("vx61", "2800000002");
    partial.version[0] = '\0';
    set_aux_dev_info(&partial);
    EXPECT_FALSE(cnt_get_aux_dev_info_by_idx(1));

    // Full table: a new device gets no slot.
    for (int i = 0; i < 40; ++i) {
        // Forty new ids are more than the free slots, so the table is full before the vx70 device
        // arrives. The literal is too large for a 32-bit int and takes a wider type, so adding i
        // does not overflow.
        aux_dev_info_Typedef a = aux("vx63", std::to_string(2900000000 + i).c_str());
        set_aux_dev_info(&a);
    }
    aux_dev_info_Typedef late = aux("vx70", "3000000000");
    set_aux_dev_info(&late);
    EXPECT_EQ(IsSupportVx70(), 0);
}

// Texts that fill their whole field arrive without a terminating zero: they
// are stored cut and terminated, and the same device still finds its slot.
TEST_F(StateTablesTest, AuxiliaryDeviceTextsFillingTheirFieldAreBounded)
{
    aux_dev_info_Typedef full;
    memset(&full, 'A', sizeof(full));
    set_aux_dev_info(&full);
    // The second store must compare against the cut text, 31 characters and a zero; comparing the
    // full input would miss the match and use slot 1.
    set_aux_dev_info(&full);
    StoreGuard<aux_dev_info_Typedef> g0 = cnt_get_aux_dev_info_by_idx(0);
    ASSERT_TRUE(static_cast<bool>(g0));
    EXPECT_EQ(strlen(g0->devName), 31u);
    EXPECT_EQ(strlen(g0->platform), 31u);
    // Assigning an empty guard releases the slot before the table is asked again.
    g0 = StoreGuard<aux_dev_info_Typedef>();
    EXPECT_FALSE(cnt_get_aux_dev_info_by_idx(1));
}

TEST_F(StateTablesTest, FaceAiTokenOfLength40000IsRefusedAndTheOldOneStays)
{
    EXPECT_FALSE(sys_state_get_face_ai_token());
    sys_state_set_face_ai_token(eOS_TRUE, "Bearer ", 7, "abc", 3);
    EXPECT_STREQ(sys_state_get_face_ai_token().get(), "Bearer abc");

    std::string big(40000, 'x');
    // The limit applies to the sum of both lengths: 40000 is refused, while 3 + 39996 = 39999
    // below is accepted.
    sys_state_set_face_ai_token(eOS_TRUE, "head", 4, big.data(), 39996);  // 4 + 39996 = 40000
    EXPECT_STREQ(sys_state_get_face_ai_token().get(), "Bearer abc");

    // The token follows the header's text even when the header length counts its zero.
    sys_state_set_face_ai_token(eOS_TRUE, "H:", 3, big.data(), 39996);
    StoreGuard<char> tok = sys_state_get_face_ai_token();
    // The header counts its zero, 3 for "H:", but the token is joined after the 2 visible
    // characters, giving 39998.
    EXPECT_EQ(strlen(tok.get()), 2u + 39996u);
    tok = StoreGuard<char>();

    sys_state_set_face_ai_token(eOS_FALSE, nullptr, 0, nullptr, 0);
    EXPECT_FALSE(sys_state_get_face_ai_token());
}

TEST_F(StateTablesTest, FaceAiAddressesAndKeys)
{
    EXPECT_FALSE(sys_state_get_face_ai_prj_id());
    std::string longUri(300, 'u');
    sys_state_set_face_ai_uri(longUri.c_str(), "prj", nullptr, "school");
    EXPECT_EQ(strlen(sys_state_get_face_ai_uri()->face_ai_uri), 255u);
    EXPECT_STREQ(sys_state_get_face_ai_prj_id().get(), "prj");
    // A null argument is stored as an empty text, so the guard is valid and holds "".
    EXPECT_STREQ(sys_state_get_face_ai_face_set().get(), "");
    EXPECT_STREQ(sys_state_get_face_ai_school_name().get(), "school");

    sys_state_set_face_ai_ak_sk_info("ak", "sk");
    EXPECT_STREQ(sys_state_get_face_ai_ak_info().get(), "ak");
    EXPECT_STREQ(sys_state_get_face_ai_sk_info().get(), "sk");
    // The two keys are kept as a pair: a null second key also removes the first one stored
    // earlier.
    sys_state_set_face_ai_ak_sk_info("ak", nullptr);
    EXPECT_FALSE(sys_state_get_face_ai_ak_info());

    sys_state_reset_face_ai_url();
    EXPECT_FALSE(sys_state_get_face_ai_uri());
}

}  // namespace
