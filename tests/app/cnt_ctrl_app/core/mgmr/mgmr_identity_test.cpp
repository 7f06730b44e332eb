// Identity authentication and its dispatch: cards from the readers, the
// server's answers, the local card list, faces and QR codes, with a stepped
// one-second tick and the calls that leave the manager recorded.
#include <cstring>

#include "app/cnt_ctrl_app/core/ic_auth.h"
#include "app/cnt_ctrl_app/core/tick_handler.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/mgmr_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kPowerOnMark = "proc_rf_dev_linkage(1)";
const std::string kPowerOffMark = "proc_rf_dev_linkage(0)";

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The local list file: sync value, count, entries (little-endian).
std::string icdata(const std::vector<uint32_t>& cards, uint32_t count)
{
    std::string f;
    auto put = [&f](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>(v >> (8 * i)));
    };
    put(7);
    put(count);
    for (uint32_t c : cards) put(c);
    return f;
}

Bytes be32(uint32_t v)
{
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

// Server answer (56): id in front, type, result, and the other id behind.
Bytes auth_result(const std::string& id, uint8_t type, uint8_t result, const std::string& back = "")
{
    Bytes d(back.empty() ? 33 : 65, 0);
    memcpy(d.data(), id.data(), id.size());
    d[31] = type;
    d[32] = result;
    if (!back.empty()) memcpy(d.data() + 33, back.data(), back.size());
    return d;
}

class IdentityTest : public MgmrTest {
   protected:
    void SetUp() override
    {
        MgmrTest::SetUp();
        central_ctrl_set_sys_enable_stat(1);
        sys_state_set_sys_power(eOS_FALSE);
        SetDevOnLineFlag(eOS_FALSE);
        set_pwr_opt(CNT_SYS_PWR_OPT_TYPE_FLASH_IC);
        root_.write("/opt/smp86xx/config/icdata", icdata({258}, 1));
        mgmr_calls().clear();
    }
    void TearDown() override
    {
        SetDevOnLineFlag(eOS_FALSE);
        MgmrTest::TearDown();
    }

    eMgmrDispatchResult post(uint16_t type, const Bytes& data)
    {
        OwnedMsg m(type, eMSG_SRC_TYPE_MQTT, data);
        testing::internal::CaptureStdout();
        eMgmrDispatchResult r = CntCtrlRcvMsgProc(m.msg);
        out_ += testing::internal::GetCapturedStdout();
        return r;
    }
    eMgmrDispatchResult card(const std::string& id) { return post(eSVC_MSG_TYPE_IC_READER_DATA, text(id)); }
    bool tick()
    {
        testing::internal::CaptureStdout();
        const bool changed = sys_ctrl_timer_handler() == eOS_TRUE;
        out_ += testing::internal::GetCapturedStdout();
        return changed;
    }
    static int count(const std::string& call)
    {
        const auto& c = mgmr_calls();
        return static_cast<int>(std::count(c.begin(), c.end(), call));
    }
    static icReadCtrlInfo& rec() { return cnt_mgmr().gIcCardCtrlInfo; }
    static bool room_on() { return sys_state_get_sys_power() == eOS_TRUE; }
    static void set_off_delay(uint16_t s)
    {
        cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
        adv.icPowerOffDelay = s;
        save_sys_adv_cfg(&adv);
    }
    // Signs card 258 in offline and clears what that recorded.
    void signed_in()
    {
        ASSERT_EQ(card("258"), eMGMR_DISPATCH_PUBLISHED);
        ASSERT_TRUE(room_on());
        mgmr_calls().clear();
    }

    std::string out_;
};

TEST_F(IdentityTest, OnlineCardAsksTheServerThenFallsBackToTheListOnTheNextTick)
{
    SetDevOnLineFlag(eOS_TRUE);
    EXPECT_EQ(card("258"), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(rec().authSt, eAUTH_STATUS_REQ);
    EXPECT_EQ(count("SendIcIdAuthReq(258,3,1)"), 1);
    EXPECT_FALSE(room_on());
    EXPECT_NE(out_.find("rcv data info:258, current result:0"), std::string::npos);

    tick();
    EXPECT_EQ(rec().authSt, eAUTH_STATUS_SUCC);
    EXPECT_TRUE(room_on());
    EXPECT_EQ(count(kPowerOnMark), 1);
    EXPECT_EQ(count("PubDeviceAllStateToServer"), 1);
}

TEST_F(IdentityTest, ServerAcceptancePowersOnOnceAndARepeatDoesNothing)
{
    SetDevOnLineFlag(eOS_TRUE);
    card("258");
    EXPECT_EQ(post(eSVC_MSG_TYPE_IC_AUTH_RESULT, auth_result("258", 1, 1, "teacher")), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(count(kPowerOnMark), 1);
    EXPECT_STREQ(rec().userId, "teacher");
    EXPECT_EQ(count("SendMsgToFaceAiMgmt(4)"), 1);
    // The answer stopped the local fallback; a repeat powers on nothing.
    EXPECT_EQ(cnt_mgmr().timers.IcDataAuthTimer, 0u);
    EXPECT_EQ(post(eSVC_MSG_TYPE_IC_AUTH_RESULT, auth_result("258", 1, 1)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(count(kPowerOnMark), 1);
}

TEST_F(IdentityTest, OfflineListedCardPowersOnOnceInEitherByteOrder)
{
    for (uint32_t entry : {258u, 33619968u}) {
        root_.write("/opt/smp86xx/config/icdata", icdata({5, entry}, 2));
        ic_auth_info_clear();
        sys_state_set_sys_power(eOS_FALSE);
        mgmr_calls().clear();
        EXPECT_EQ(card("258"), eMGMR_DISPATCH_PUBLISHED) << entry;
        EXPECT_EQ(count(kPowerOnMark), 1) << entry;
        EXPECT_EQ(rec().authSt, eAUTH_STATUS_SUCC);
        EXPECT_EQ(rec().curAuthType, eUSER_AUTH_TYPE_IC_CARD);
        // The same card again while signed in: no second power-on.
        EXPECT_EQ(card("258"), eMGMR_DISPATCH_DONE);
        EXPECT_EQ(count(kPowerOnMark), 1) << entry;
    }
}

TEST_F(IdentityTest, RejectedCardIsIgnoredUntilFiveSecondsWithoutIt)
{
    EXPECT_EQ(card("999"), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(rec().authSt, eAUTH_STATUS_FAILED);
    const std::string reject = "CntCtrlSendIcAuthResultToPanel(0,0,31,999)";
    EXPECT_EQ(count(reject), 1);
    EXPECT_FALSE(room_on());
    for (int s = 0; s < 4; ++s) {
        tick();
        card("999");
        EXPECT_EQ(count(reject), 1) << s;
    }
    // Five ticks without the card forget it; then it is checked again.
    for (int s = 0; s < 5; ++s) tick();
    EXPECT_EQ(rec().icId[0], '\0');
    card("999");
    EXPECT_EQ(count(reject), 2);
    EXPECT_EQ(count(kPowerOnMark), 0);
}

TEST_F(IdentityTest, InsertedCardKeepsTheRoomOnUntilItsDelayPasses)
{
    set_pwr_opt(CNT_SYS_PWR_OPT_TYPE_INSERT_IC);
    set_off_delay(30);
    signed_in();
    int offAt = 0;
    for (int s = 1; s <= 60 && offAt == 0; ++s) {
        if (s == 20) card("258");  // the card comes back at 20
        const bool changed = tick();
        if (s == 5) {
            EXPECT_EQ(cnt_mgmr().gICcardLeaveFlag, eOS_TRUE);
        }
        if (count(kPowerOffMark) != 0) {
            offAt = s;
            EXPECT_TRUE(changed);
        }
    }
    // Seen again just before tick 20, it counts 30 from there (without it,
    // off at 30).
    EXPECT_EQ(offAt, 49);
    EXPECT_FALSE(room_on());
    EXPECT_EQ(rec().icId[0], '\0');
}

TEST_F(IdentityTest, InsertedCardRemovedPowersOffAtTheDelay)
{
    set_pwr_opt(CNT_SYS_PWR_OPT_TYPE_INSERT_IC);
    set_off_delay(30);
    signed_in();
    for (int s = 1; s <= 4; ++s) tick();
    EXPECT_EQ(cnt_mgmr().gICcardLeaveFlag, eOS_FALSE);
    tick();
    EXPECT_EQ(cnt_mgmr().gICcardLeaveFlag, eOS_TRUE);
    for (int s = 6; s <= 29; ++s) tick();
    EXPECT_TRUE(room_on());
    EXPECT_TRUE(tick());
    EXPECT_FALSE(room_on());
    EXPECT_EQ(count(kPowerOffMark), 1);
}

TEST_F(IdentityTest, FaceLeftReportUnderInsertedCardDoesNothing)
{
    set_pwr_opt(CNT_SYS_PWR_OPT_TYPE_INSERT_IC);
    signed_in();
    EXPECT_EQ(post(eSVC_MSG_TYPE_FACE_AI_USER_ST_REPORT, {eFACE_AI_REQ_SYS_PWR_OFF}), eMGMR_DISPATCH_DONE);
    EXPECT_TRUE(room_on());
    EXPECT_EQ(rec().authSt, eAUTH_STATUS_SUCC);
    // Without the inserted card the room goes off.
    set_pwr_opt(CNT_SYS_PWR_OPT_TYPE_FLASH_IC);
    post(eSVC_MSG_TYPE_FACE_AI_USER_ST_REPORT, {eFACE_AI_REQ_SYS_PWR_OFF});
    EXPECT_FALSE(room_on());
}

TEST_F(IdentityTest, FaceRequestWhileACardIsSignedInLeavesTheRecordAndAsks)
{
    signed_in();
    const icReadCtrlInfo before = rec();
    EXPECT_EQ(post(eSVC_MSG_TYPE_FACE_AI_USER_AUTH_REQ, text("face-7")), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(memcmp(&before, &rec(), sizeof before), 0);
    EXPECT_EQ(count("SendIcIdAuthReq(face-7,31,3)"), 1);
    // With nobody signed in, the face takes the record.
    ic_auth_info_clear();
    post(eSVC_MSG_TYPE_FACE_AI_USER_AUTH_REQ, text("face-7"));
    EXPECT_EQ(rec().curAuthType, eUSER_AUTH_TYPE_FACE_USER);
    EXPECT_STREQ(rec().userId, "face-7");
}

TEST_F(IdentityTest, LanCardListIsBoundedAndLeavesTheOfflineList)
{
    const std::string offline = icdata({258}, 1);
    root_.write("/opt/smp86xx/config/icdata", offline);
    load_ic_offline_data_cfg();
    const int32_t syncVal = sys_cfg_get_ic_data_sync_cfg()->syncVal;
    ASSERT_NE(syncVal, -1);

    // 20000 announced, 3 carried: 3 kept.
    Bytes d = be32(20000);
    for (uint32_t c : {11u, 258u, 4294967295u}) {
        const Bytes b = be32(c);
        d.insert(d.end(), b.begin(), b.end());
    }
    d.push_back(0x55);  // a stray byte of the frame's tail
    EXPECT_EQ(post(eSVC_MSG_TYPE_IC_DATA_FROM_SERVER, d), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(root_.read("/opt/smp86xx/icdata"), std::string("\x03\0\0\0\x0b\0\0\0\x02\x01\0\0\xff\xff\xff\xff", 16));
    EXPECT_EQ(root_.read("/opt/smp86xx/config/icdata"), offline);
    EXPECT_EQ(sys_cfg_get_ic_data_sync_cfg()->syncVal, syncVal);
    EXPECT_EQ(sys_cfg_get_ic_data_sync_cfg()->icDataNum, 1u);
    // Cards are still checked against the offline list alone.
    card("4294967295");
    EXPECT_FALSE(room_on());
    EXPECT_EQ(rec().authSt, eAUTH_STATUS_FAILED);

    // 20000 announced and 16000 carried: 15000 kept.
    Bytes big = be32(20000);
    big.resize(4 + 16000 * 4, 1);
    post(eSVC_MSG_TYPE_IC_DATA_FROM_SERVER, big);
    EXPECT_EQ(root_.read("/opt/smp86xx/icdata").size(), 4u + 15000 * 4);
    EXPECT_EQ(root_.read("/opt/smp86xx/config/icdata"), offline);
}

TEST_F(IdentityTest, OnlyPlainNumbersMatchTheLocalList)
{
    // The count claims more than the file holds; entry 0 is listed.
    root_.write("/opt/smp86xx/config/icdata", icdata({0, 4294967295u, 12}, 1000));
    struct Case {
        const char* text;
        bool match;
    } cases[] = {
        {"4294967295", true}, {"12", true}, {"0012", true}, {"0", false},           {"4294967296", false},
        {"12a", false},       {"", false},  {"-12", false}, {"00000000012", false}, {" 12", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proc_srv_ic_id_local_auth(reinterpret_cast<const uint8_t*>(c.text),
                                            static_cast<uint32_t>(strlen(c.text))) == eOS_TRUE,
                  c.match)
            << c.text;
    }
}

TEST_F(IdentityTest, OverlongAndShortPayloadsChangeNothing)
{
    signed_in();
    const icReadCtrlInfo before = rec();
    EXPECT_EQ(card(std::string(31, '7')), eMGMR_DISPATCH_DONE);
    EXPECT_NE(out_.find("Error:  card number of 31 bytes is too long"), std::string::npos);
    EXPECT_EQ(card(std::string(30, '7')), eMGMR_DISPATCH_DONE);  // 30 is taken, and rejected
    EXPECT_EQ(rec().icId[30], '\0');
    ic_auth_info_clear();
    rec() = before;

    Bytes shortResult = auth_result("258", 1, 1);
    shortResult.resize(32);
    EXPECT_EQ(post(eSVC_MSG_TYPE_IC_AUTH_RESULT, shortResult), eMGMR_DISPATCH_SHORT);
    Bytes shortFace(31, 'f');
    shortFace[0] = eFACE_AI_REQ_USER_ID_AUTH;
    set_pwr_opt(CNT_SYS_PWR_OPT_TYPE_FLASH_IC);
    post(eSVC_MSG_TYPE_FACE_AI_USER_ST_REPORT, shortFace);
    EXPECT_EQ(memcmp(&before, &rec(), sizeof before), 0);
    EXPECT_EQ(count("SendIcIdAuthReq(ffffffffffffffffffffffffffffff,31,3)"), 0);
}

TEST_F(IdentityTest, QrCodeOverTheBufferIsRefusedAndTheStoredOneKept)
{
    EXPECT_EQ(post(eSVC_MSG_TYPE_SET_QRCODE, text("https://a/1")), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(post(eSVC_MSG_TYPE_SET_QRCODE, text(std::string(513, 'q'))), eMGMR_DISPATCH_DONE);
    char qr[MGMR_QRCODE_LEN + 1];
    sys_state_get_qrcode(qr, sizeof qr);
    EXPECT_STREQ(qr, "https://a/1");
    EXPECT_EQ(post(eSVC_MSG_TYPE_SET_QRCODE, text(std::string(512, 'q'))), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_qrcode(qr, sizeof qr), 512u);
}

}  // namespace
