// Key code to key function over board types and panel models.
#include "tests/app/cnt_ctrl_app/devices/panel_keys/panel_keys_fixture.h"

namespace {

constexpr int NONE = -1;

struct TableCase {
    uint8_t boardVersion;  // board version inputs: 0 -> board 0, 3 -> 3, 4 -> 4, 5 -> 5
    ePanelType panel;
    bool vx61ScreenCtrl;
    uint32_t code;
    int want;
};

void set_vx61_screen_ctrl(bool on)
{
    cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
    adv.vx61RfCtrl = on ? 0 : 1;
    save_sys_adv_cfg(&adv);
}

TEST_F(PanelKeysTest, KeyCodeToKeyFunctionByBoardAndPanel)
{
    const TableCase cases[] = {
        {0, PANEL_TYPE_WITHOUT_LCD, false, 0, NONE},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 1, PANEL_KEY_TYPE_SCRN_UP},
        {3, PANEL_TYPE_WITHOUT_LCD, false, 1, NONE},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 2, PANEL_KEY_TYPE_VIDEO},
        {4, PANEL_TYPE_WITHOUT_LCD, false, 2, PANEL_KEY_TYPE_ALL_IN_ONE_PC_PWR},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 3, PANEL_KEY_TYPE_CNT_PWR},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 5, PANEL_KEY_TYPE_BRDCST},
        {3, PANEL_TYPE_WITHOUT_LCD, false, 6, NONE},
        {5, PANEL_TYPE_WITHOUT_LCD, false, 6, PANEL_KEY_TYPE_SCRN_DOWN},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 7, PANEL_KEY_TYPE_VOL_UP},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 19, PANEL_KEY_TYPE_REC_CLOCK},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 20, PANEL_KEY_TYPE_REC_PWR_ON},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 21, PANEL_KEY_TYPE_REC_PWR_OFF},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 22, PANEL_KEY_TYPE_IP_TALK},
        // 23 and 24: PC keys on the all-in-one boards, screen keys on a plain
        // panel with vx61 screen control, else the first two AC keys.
        {3, PANEL_TYPE_WITHOUT_LCD, true, 23, PANEL_KEY_TYPE_ALL_IN_ONE_PC_PWR},
        {5, PANEL_TYPE_WITHOUT_LCD, true, 24, PANEL_KEY_TYPE_ALL_IN_ONE_PC_DOOR_LOCK},
        {4, PANEL_TYPE_WITHOUT_LCD, true, 23, PANEL_KEY_TYPE_SCRN_UP},
        {0, PANEL_TYPE_REACH, true, 24, PANEL_KEY_TYPE_SCRN_DOWN},
        {0, PANEL_TYPE_WITH_LCD, true, 23, PANEL_KEY_TYPE_LOCAL_AC1_CTRL},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 24, PANEL_KEY_TYPE_LOCAL_AC2_CTRL},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 25, PANEL_KEY_TYPE_LOCAL_AC3_CTRL},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 30, PANEL_KEY_TYPE_LOCAL_AC8_CTRL},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 31, NONE},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 32, PANEL_KEY_TYPE_MIC_VOL_UP},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 33, PANEL_KEY_TYPE_MIC_VOL_DOWN},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 34, PANEL_KEY_TYPE_ELE_LOCK},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 36, PANEL_KEY_TYPE_SEC_DISP_VDP},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 37, NONE},
        {4, PANEL_TYPE_WITHOUT_LCD, false, 37, PANEL_KEY_TYPE_SEC_DISP_LAPTOP},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 38, PANEL_KEY_TYPE_HDBASE_PRJ},
        // 40 and 41 are crossed: the projector trouble key is 40.
        {0, PANEL_TYPE_WITHOUT_LCD, false, 39, PANEL_KEY_TYPE_CNT_TRB_CNT},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 40, PANEL_KEY_TYPE_CNT_TRB_PRJ},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 41, PANEL_KEY_TYPE_CNT_TRB_PC},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 42, PANEL_KEY_TYPE_CNT_TRB_AUD},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 43, PANEL_KEY_TYPE_LOCAL_AC9_CTRL},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 48, PANEL_KEY_TYPE_LOCAL_AC14_CTRL},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 49, PANEL_KEY_TYPE_ONLY_AUDIO_AMP},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 54, PANEL_KEY_TYPE_ATTEND_CLASS_PWR},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 55, NONE},
        {0, PANEL_TYPE_WITHOUT_LCD, false, 255, NONE},
    };
    for (const TableCase& c : cases) {
        CntSetBoardVersion(c.boardVersion);
        SetPanelType(c.panel);
        set_vx61_screen_ctrl(c.vx61ScreenCtrl);
        ePanelKeyType got = PANEL_KEY_TYPE_MAX;
        eOsBool found = GetKeyTypeFromPanelKeyVal(c.code, &got);
        int gotVal = found == eOS_TRUE ? static_cast<int>(got) : NONE;
        EXPECT_EQ(c.want, gotVal) << "board version " << int(c.boardVersion) << ", panel " << c.panel << ", code "
                                  << c.code;
    }
    EXPECT_EQ(eOS_FALSE, GetKeyTypeFromPanelKeyVal(3, nullptr));
}

TEST_F(PanelKeysTest, LocalAcKeysGiveTheirRfChannel)
{
    EXPECT_EQ(2, GetRfDevIdFromLocalAcKeyType(PANEL_KEY_TYPE_LOCAL_AC1_CTRL));
    EXPECT_EQ(9, GetRfDevIdFromLocalAcKeyType(PANEL_KEY_TYPE_LOCAL_AC8_CTRL));
    EXPECT_EQ(10, GetRfDevIdFromLocalAcKeyType(PANEL_KEY_TYPE_LOCAL_AC9_CTRL));
    EXPECT_EQ(15, GetRfDevIdFromLocalAcKeyType(PANEL_KEY_TYPE_LOCAL_AC14_CTRL));
    EXPECT_EQ(0, GetRfDevIdFromLocalAcKeyType(PANEL_KEY_TYPE_RF_CTRL));
    EXPECT_EQ(0, GetRfDevIdFromLocalAcKeyType(PANEL_KEY_TYPE_CNT_TRB_AUD));
}

}  // namespace
