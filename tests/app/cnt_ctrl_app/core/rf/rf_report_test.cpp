// Status reports of the panel's radio: device state, link-panel commands,
// link-panel readings and batch actions, with what the panel receives.
#include "tests/app/cnt_ctrl_app/core/rf/rf_fixture.h"

namespace {

// Device 5 reports status s; report index 1, period 60 s, value 10.
Bytes report(uint8_t s, const Bytes& ext = {}, uint8_t id = 5)
{
    // These 13 bytes are the fixed part and also the shortest report that is acted on. Extension
    // items start right behind them, each opening with its item type.
    Bytes b = {id, s, 0x00, 0x00, 0x01, 0x00, 0x3C, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00};
    for (uint8_t x : ext) b.push_back(x);
    return b;
}

const std::string kRfStatePub = "PubDeviceStateUpdateToServer(0x400)";
const std::string kAllStatePub = "PubDeviceAllStateToServer";

class RfReportTest : public RfTest {
   protected:
    // Refused and ignored reports return DONE as well, so the result tells nothing about the
    // effect; tests have to look at state, frames and calls.
    void status(const Bytes& b) { EXPECT_EQ(post(eSVC_MSG_TYPE_RF_DEV_STATUS_UPDATE, b), eMGMR_DISPATCH_DONE); }

    // Device 5 online with status 0x09 (entry 0xC9) and device 7 online with
    // entry 0xC8; nothing noted.
    void two_devices_online()
    {
        status(report(0x09));
        // Later checks compare against this entry, so the test stops here if the first report did
        // not take.
        ASSERT_EQ(act(5), 0xC9);
        sys_state_set_rf_dev_online_status(7, 1);
        sys_state_set_rf_dev_cur_local_act(7, 0xC8);
        frames();
        mgmr_calls().clear();
    }
};

TEST_F(RfReportTest, ShortReportsAndReservedIdsChangeNothing)
{
    // One byte short of the fixed part. The other reports are full length but use ids 0 and 1,
    // which are reserved, or 32, which is past the table.
    Bytes twelve = report(0x49);
    twelve.pop_back();
    for (const Bytes& b : {twelve, report(0x49, {}, 0), report(0x49, {}, 1), report(0x49, {}, 32)}) {
        SCOPED_TRACE(hex_of(b));
        status(b);
        EXPECT_EQ(sys_state_get_rf_dev_online_status(), 0u);
        EXPECT_EQ(sys_state_get_special_rf_dev_status(5), 0);
        EXPECT_EQ(act(5), 0);
        EXPECT_TRUE(frames().empty());
        EXPECT_TRUE(mgmr_calls().empty());
    }
}

TEST_F(RfReportTest, FirstStatusTakesTheDeviceOnlineAndPublishesItOnce)
{
    for (int panelType : {PANEL_TYPE_WITH_LCD, PANEL_TYPE_WITHOUT_LCD}) {
        SCOPED_TRACE(panelType);
        // Clears what the first panel type's round left behind, so that the report below is a
        // first one again.
        fresh_rf_state();
        SetPanelType(static_cast<ePanelType>(panelType));
        frames();
        mgmr_calls().clear();

        status(report(0x49));
        EXPECT_EQ(act(5), 0xC9);
        // The last valid mode is kept without bit 3, so status 0x49 leaves 1, while the stored
        // status below is 0x09.
        EXPECT_EQ(last_valid(5), 1);
        EXPECT_EQ(sys_state_get_special_rf_dev_status(5), 0x09);
        EXPECT_EQ(sys_state_get_rf_dev_online_status(), 1u << 5);
        EXPECT_EQ(count(kRfStatePub), 1);
        tRfDevByteArray orig = {};
        orig[5] = 0xC0;  // online while the server is offline
        tRfDevByteArray local = {};
        local[5] = 0xC9;
        // The LCD panel gets the control table first and then the local actions; the panel without
        // an LCD gets the actions alone.
        if (panelType == PANEL_TYPE_WITH_LCD) {
            EXPECT_EQ(frames(), (std::vector<std::string>{rf_map(0x30, orig), rf_map(0x20, local)}));
        } else {
            EXPECT_EQ(frames(), std::vector<std::string>{rf_map(0x20, local)});
        }

        mgmr_calls().clear();
        status(report(0x49));
        EXPECT_EQ(count(kRfStatePub), 0) << "the same status is not published again";
        EXPECT_EQ(act(5), 0xC9);
        frames();
    }
    // Two reports for each of two panel types: a repeated status is still logged even though it is
    // not published.
    EXPECT_EQ(log_count("[Rf Status Update Events]: rfId:5, state:0x49"), 4);
}

TEST_F(RfReportTest, StatusWithoutCommandBitMarksTheEntry)
{
    // A changed status sets the command bit, bit 3, in the entry: 0xC0 with status 0x02 becomes
    // 0xCA. The second half sends a status that is already stored, where the low bits are copied
    // but bit 3 stays clear, giving 0xC2.
    sys_state_set_rf_dev_cur_local_act(5, 0xC0);
    status(report(0x02));
    EXPECT_EQ(act(5), 0xCA);
    EXPECT_EQ(frames(), std::vector<std::string>{act_map()});
    // The stored status again, on an entry whose command bit is clear.
    sys_state_set_rf_dev_status(5, 0x02);
    sys_state_set_rf_dev_cur_local_act(5, 0xC0);
    status(report(0x02));
    EXPECT_EQ(act(5), 0xC2);
    EXPECT_EQ(frames(), std::vector<std::string>{act_map()});
    EXPECT_EQ(count(kRfStatePub), 0);
}

TEST_F(RfReportTest, LinkPanelCommandSendsOnlyWhenTheValueDiffers)
{
    two_devices_online();
    // Item 0x01 is followed by the target id and the action. It changes device 7 although device 5
    // sent the report.
    status(report(0x09, {0x01, 0x07, 0xC9}));
    EXPECT_EQ(act(7), 0xC9);
    EXPECT_EQ(frames(), std::vector<std::string>{act_map()});
    EXPECT_EQ(log_count("rcv 86 action, rfId:7, action:0xc9"), 1);
    EXPECT_EQ(log_count("[Rf Ctrl Events] in proc_86_box_air_ctrl_req: Special send cmd to panel: ID7:0xc9 "), 1);

    status(report(0x09, {0x01, 0x07, 0xC9}));
    EXPECT_TRUE(frames().empty()) << "bits 0-3 already equal";
    // Without bit 6, or for a device offline on the radio, nothing happens.
    status(report(0x09, {0x01, 0x07, 0x88, 0x01, 0x09, 0xC8}));
    // 0x88 lacks bit 6, and device 9 was not set online, so neither item has an effect.
    EXPECT_EQ(act(7), 0xC9);
    EXPECT_TRUE(frames().empty());
}

TEST_F(RfReportTest, LinkPanelReadingsArePublishedWhenTheyChange)
{
    two_devices_online();
    // Readings come low byte first: E7 00 is 231 and 2D 00 is 45.
    const Bytes reading = {0x02, 0xE7, 0x00, 0x2D, 0x00};  // 23.1 degrees as 231, 45 %
    status(report(0x09, reading));
    EXPECT_EQ(count(kAllStatePub), 1);
    tRfDev86BoxRepInfo rep = (*sys_state_get_86box_rep_info())[5];
    EXPECT_EQ(rep.infoValidF, eOS_TRUE);
    EXPECT_EQ(rep.temperature, 231);
    EXPECT_EQ(rep.humidity, 45);
    status(report(0x09, reading));
    EXPECT_EQ(count(kAllStatePub), 1);
    status(report(0x09, {0x02, 0xFF, 0xFF, 0x2D, 0x00}));
    EXPECT_EQ(count(kAllStatePub), 2);
    // The temperature is signed, so FF FF reads as -1. It is stored and published like another
    // changed reading.
    EXPECT_EQ((*sys_state_get_86box_rep_info())[5].temperature, -1);
}

TEST_F(RfReportTest, BatchActionsOnTheSystemAndDevices)
{
    two_devices_online();
    // Item 0x03 has a 32-bit mask, high byte first, unlike the readings, and then one action for
    // the marked ids. Ids 5 and 7 give 00 00 00 A0.
    auto batch = [](uint32_t mask, uint8_t action) {
        return report(0x09, {0x03, static_cast<uint8_t>(mask >> 24), static_cast<uint8_t>(mask >> 16),
                             static_cast<uint8_t>(mask >> 8), static_cast<uint8_t>(mask), action});
    };
    auto room_on = [] { return sys_state_get_sys_power() == eOS_TRUE; };

    // Bit 0 stands for the room itself, with 0x48 for off and 0x49 for on. The steps build on one
    // another: the room must be off here and stay off until the first accepted power-on.
    status(batch(1, 0x48));
    EXPECT_FALSE(room_on());
    EXPECT_EQ(count(kAllStatePub), 0) << "power-off only when on";
    central_ctrl_set_sys_enable_stat(0);
    status(batch(1, 0x49));
    EXPECT_FALSE(room_on()) << "power-on only when enabled";
    central_ctrl_set_sys_enable_stat(1);
    status(batch(1, 0x4A));
    EXPECT_FALSE(room_on()) << "another action does nothing for bit 0";
    EXPECT_EQ(count(kAllStatePub), 0);

    status(batch(1, 0x49));
    EXPECT_TRUE(room_on());
    EXPECT_EQ(count(kAllStatePub), 1);
    EXPECT_NE(out_.find("rf required system power on!!!!!!!"), std::string::npos);
    status(batch(1, 0x49));
    EXPECT_EQ(count(kAllStatePub), 1) << "already on";
    status(batch(1, 0x48));
    EXPECT_FALSE(room_on());
    EXPECT_EQ(count(kAllStatePub), 2);
    EXPECT_EQ(log_count("[Sys Pwroff Events] in proc_rf_batch_action_req: rf required system power off!!!!!!!"), 1);
    frames();

    // Bits 2-31 are link-panel commands on those devices.
    status(batch((1u << 5) | (1u << 7), 0x4A));
    // Both entries take the low bits of 0x4A and keep bits 6-7, so 0xC9 and 0xC8 end up as 0xCA.
    EXPECT_EQ(act(5), 0xCA);
    EXPECT_EQ(act(7), 0xCA);
    EXPECT_EQ(frames().size(), 2u) << "one table per device command";
    EXPECT_EQ(log_count("rf batch action, rfIdBitMask:0x00a0, action:0x4a"), 1);
}

TEST_F(RfReportTest, ExtensionScanEndsAtAnUnknownOrTruncatedItem)
{
    two_devices_online();
    // The reading takes five bytes, then 0x09 is no known item. Its length is unknown, so the scan
    // stops and the valid command behind it is not run, while the reading before it counts.
    status(report(0x09, {0x02, 0x10, 0x00, 0x20, 0x00, 0x09, 0x01, 0x07, 0xC9}));
    EXPECT_EQ(act(7), 0xC8) << "after an unknown item";
    EXPECT_EQ(count(kAllStatePub), 1);
    // The batch item lacks its action byte, so it is dropped, but the complete command ahead of it
    // has already been carried out.
    status(report(0x09, {0x01, 0x07, 0xC9, 0x03, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(act(7), 0xC9);
    EXPECT_EQ(sys_state_get_sys_power(), eOS_FALSE) << "truncated batch item";
    // A command item cut off after the id must leave the device as it was.
    status(report(0x09, {0x01, 0x07}));
    EXPECT_EQ(act(7), 0xC9);
}

}  // namespace
