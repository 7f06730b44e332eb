// The firmware and logo push state machine, stepped message by message: what
// goes to the panel (as the panel payloads [N][0x24][device][data] that the
// channel send makes) for each answer and each second.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/panel_fw_push.h"
#include "app/cnt_ctrl_app/lan/upgrade_file.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "tests/app/cnt_ctrl_app/lan/upgrade/upgrade_fixture.h"

namespace {

// Steps the push state machine on the test's own thread, with no task and no real time. post()
// hands over one message, the channel hook records what the machine sends in g_sent, and take()
// returns and empties that record, so a check sees just what came since the last one. The
// container and logo files must be written before init(), which is why tests that change them call
// it again. Time passes through time-out messages, one for each second.
std::vector<Bytes> g_sent;

// Turns spaced pairs of hex digits into bytes; a single digit left at the end is ignored.
Bytes hex(const std::string& text)
{
    Bytes out;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

class PanelFwPushTest : public ::testing::Test {
   protected:
    static constexpr uint32_t kImageVersion = 0x01020305;
    void SetUp() override
    {
        // Steps of 7 give 130 different byte values, so a swapped or shifted chunk cannot go
        // unnoticed. The length makes chunks of 64, 64 and 2.
        for (size_t i = 0; i < 130; ++i) image_.push_back(static_cast<char>(i * 7 + 1));
        // The other two entries are there to be passed over: the tests expect image_ and its
        // version to be chosen.
        root_.write(PANEL_UPGRADE_FILE_PATH,
                    make_container({{81, 81, 1, "app"}, {160, 163, kImageVersion, image_}, {160, 164, 3, "f4"}}));
        LanHooks h = {};
        h.XconnSendData = [](uint8_t dev, uint32_t len, const uint8_t* d) {
            // The count covers the command byte, the device and the data, hence len + 2.
            Bytes p = {static_cast<uint8_t>(len + 2), 0x24, dev};
            p.insert(p.end(), d, d + len);
            g_sent.push_back(p);
        };
        lan_set_hooks(h);
        init();
    }
    // Takes the recording hook out again so that it does not stay set for later tests.
    void TearDown() override { lan_set_hooks(LanHooks{}); }
    void init()
    {
        quiet([] { PanelFwPushStateInit(); });
        g_sent.clear();
    }
    template <typename F>
    static void quiet(F f)
    {
        // Googletest allows one capture of stdout at a time, so f must not start another.
        testing::internal::CaptureStdout();
        f();
        testing::internal::GetCapturedStdout();
    }
    static void post(uint16_t type, const Bytes& data = {})
    {
        tSvcMsg* m = AllocSvcMsg(eMSG_SRC_TYPE_SERIAL, type, static_cast<uint32_t>(data.size()));
        if (!data.empty()) memcpy(m->data, data.data(), data.size());
        // The message is handled before this call returns, and it is freed here, not by the
        // handler.
        quiet([m] { PanelFwPushHandleMsg(m); });
        FreeSvcMsg(m);
    }
    // A device's answer as the panel link hands it on (N A4 device answer).
    static void answer(const std::string& text) { post(ePANEL_UPGRADE_MSG_P2P_DATA_INFO, hex(text)); }
    static void seconds(int n)
    {
        for (int i = 0; i < n; ++i) post(ePANEL_UPGRADE_MSG_TIMEOUT);
    }
    static std::vector<Bytes> take()
    {
        auto v = g_sent;
        g_sent.clear();
        return v;
    }
    // The chunk command of index i carrying bytes (command 0x22 or 0x32).
    static Bytes chunk(uint8_t cmd, uint16_t i, const std::string& bytes)
    {
        // For 64 bytes the outer count is 74 (0x4A), the inner one 71 (0x47) and the size 0x40.
        // The data is followed by two zero bytes.
        const uint8_t n = static_cast<uint8_t>(bytes.size());
        Bytes p = {
            static_cast<uint8_t>(n + 10), 0x24, 0, static_cast<uint8_t>(n + 7), cmd, 1, static_cast<uint8_t>(i >> 8),
            static_cast<uint8_t>(i),      n};
        p.insert(p.end(), bytes.begin(), bytes.end());
        p.push_back(0);
        p.push_back(0);
        return p;
    }
    UpgradeRoot u_;
    TempBoardRoot& root_ = u_.root();
    std::string image_;
};

TEST_F(PanelFwPushTest, APanelInItsBootLoaderGetsTheImageInChunksOf64)
{
    post(ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION);
    EXPECT_EQ(take(), std::vector<Bytes>{hex("04 24 00 01 21")});
    EXPECT_EQ(IsPanelFwUpgradeTaskActive(), eOS_TRUE);
    answer("09 A4 00 06 A1 20 01 02 03 04");  // STM32F205 boot loader: no IAP request
    // The start command carries the image length, 130 = 0x82.
    EXPECT_EQ(take(), std::vector<Bytes>{hex("0B 24 00 08 22 00 00 00 00 82 00 00")});
    answer("06 A4 00 03 A2 00 00");
    const Bytes c0 = chunk(0x22, 0, image_.substr(0, 64));
    EXPECT_EQ(take(), std::vector<Bytes>{c0});
    // chunk() is test code as well, so its header is checked once against fixed bytes.
    EXPECT_EQ(Bytes(c0.begin(), c0.begin() + 9), hex("4A 24 00 47 22 01 00 00 40"));
    answer("08 A4 00 05 A2 01 00 01 00");  // wrong index: the same chunk again
    EXPECT_EQ(take(), std::vector<Bytes>{c0});
    answer("08 A4 00 05 A2 01 00 00 01");  // failure: again
    EXPECT_EQ(take(), std::vector<Bytes>{c0});
    std::string got;
    // Each good answer releases the next chunk; the one for the last chunk, index 2, brings the
    // end command instead.
    for (uint16_t i = 0; i < 3; ++i) {
        answer(i == 0   ? "08 A4 00 05 A2 01 00 00 00"
               : i == 1 ? "08 A4 00 05 A2 01 00 01 00"
                        : "08 A4 00 05 A2 01 00 02 00");
        auto sent = take();
        ASSERT_EQ(sent.size(), 1u);
        if (i < 2) {
            const Bytes& c = sent[0];
            EXPECT_EQ(c[6] << 8 | c[7], i + 1);
            got.append(c.begin() + 9, c.end() - 2);
            EXPECT_EQ(c, chunk(0x22, i + 1, image_.substr(64 * (i + 1), 64)));
        } else {
            EXPECT_EQ(sent[0], hex("05 24 00 02 22 02"));
        }
    }
    EXPECT_EQ(std::string(c0.begin() + 9, c0.end() - 2) + got, image_);
    answer("06 A4 00 03 A2 02 00");
    EXPECT_EQ(PanelFwPushPhase(), WAIT_NEXT_UPGRADE_TIMEOUT);
}

TEST_F(PanelFwPushTest, AnUpToDatePanelIsLeftAloneAndItsLogoPushed)
{
    // 1000-byte picture, value 7 stored.
    std::string pic;
    // A period of 251 does not line up with the chunk size of 64, so neighbouring chunks differ.
    for (int i = 0; i < 1000; ++i) pic.push_back(static_cast<char>(i % 251));
    root_.write(PANEL_LOGO_PIC_PATH, pic);
    const uint32_t seven = 7;
    // Stored as four bytes in the machine's own order, but sent to the panel high byte first, as
    // the start command below shows.
    root_.write("/opt/smp86xx/config/logoPicSync", std::string(reinterpret_cast<const char*>(&seven), 4));
    init();
    EXPECT_EQ(getPanelLogoSyncValue(), 7u);
    post(ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION);
    take();
    answer("09 A4 00 06 A1 21 01 02 03 05");  // vx-62 application, the image's version
    EXPECT_EQ(take(), std::vector<Bytes>{});
    EXPECT_EQ(IsPanelFwUpgradeTaskActive(), eOS_FALSE);
    EXPECT_EQ(isPanelLogoNeedUpgrade(), eOS_TRUE);
    post(ePANEL_UPGRADE_MSG_REQ_PANEL_LOGO_SYNC_VALUE);
    EXPECT_EQ(take(), std::vector<Bytes>{hex("04 24 00 01 31")});
    // The panel reports 1 while 7 is stored, so the picture is sent. The start command carries the
    // length 0x03E8 = 1000 and the new value.
    answer("09 A4 00 06 B1 00 00 00 00 01");
    EXPECT_EQ(take(), std::vector<Bytes>{hex("0D 24 00 0A 32 00 00 00 03 E8 00 00 00 07")});
    answer("06 A4 00 03 B2 00 00");
    std::string got;
    // 1000 bytes make 15 chunks of 64 and one of 40. The loop has no count of its own: it ends at
    // the end command, or at an assertion when a step does not send exactly one frame.
    for (uint16_t i = 0;; ++i) {
        auto sent = take();
        ASSERT_EQ(sent.size(), 1u);
        if (sent[0] == hex("05 24 00 02 32 02")) break;
        ASSERT_EQ(sent[0], chunk(0x32, i, pic.substr(64 * i, 64))) << i;
        got.append(sent[0].begin() + 9, sent[0].end() - 2);
        char a[40];
        snprintf(a, sizeof a, "08 A4 00 05 B2 01 %02X %02X 00", i >> 8, i & 0xFF);
        answer(a);
    }
    EXPECT_EQ(got, pic);
    answer("06 A4 00 03 B2 02 00");
    EXPECT_EQ(isPanelLogoNeedUpgrade(), eOS_FALSE);
    EXPECT_EQ(IsPanelFwUpgradeTaskActive(), eOS_FALSE);
}

TEST_F(PanelFwPushTest, WithoutAnswersTheVersionIsAskedFourTimesFiftySecondsApart)
{
    post(ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION);
    std::vector<int> asked = {0};
    take();
    // Runs well past the fourth request at 150 s, to show that a fifth never follows and the job
    // has ended.
    for (int t = 1; t <= 400; ++t) {
        seconds(1);
        for (const auto& s : take()) {
            EXPECT_EQ(s, hex("04 24 00 01 21"));
            asked.push_back(t);
        }
    }
    EXPECT_EQ(asked, (std::vector<int>{0, 50, 100, 150}));
    EXPECT_EQ(IsPanelFwUpgradeTaskActive(), eOS_FALSE);
    // A request met while a job runs is remembered, not started twice.
    post(ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION);
    post(ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION);
    EXPECT_EQ(take().size(), 1u);
}

TEST_F(PanelFwPushTest, AnswersThatDoNotFitAreIgnored)
{
    post(ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION);
    take();
    // Uses up three seconds of the wait, so that a restarted time-out would be noticed below.
    seconds(3);
    const char* misfits[] = {
        "09 A4 00 06 A1 20 01 02 03",     // shorter than its count
        "09 A4 00 07 A1 20 01 02 03 04",  // inner count not outer - 3
        "09 A4 05 06 A1 20 01 02 03 04",  // another device
        "06 A4 00 03 A2 00 00",           // not the awaited answer
        "05 A4 00 02 A1 20",              // too short for a version
        "03 A4 00",                       // no answer at all
    };
    for (const char* m : misfits) {
        answer(m);
        EXPECT_EQ(take(), std::vector<Bytes>{}) << m;
        EXPECT_EQ(PanelFwPushPhase(), WAIT_APP_VERSION_RESPONSE) << m;
    }
    // 10 - 3 = 7: none of the misfits has started the wait anew.
    EXPECT_EQ(PanelFwPushTimeout(), 7);  // the time-out keeps running
    // Ten resends of one chunk lead to the pause.
    answer("09 A4 00 06 A1 20 01 02 03 04");
    answer("06 A4 00 03 A2 00 00");
    take();
    // The first sending of the chunk was taken above, so the nine frames counted here are repeats.
    // The tenth wrong answer sends nothing and leads to the pause.
    for (int i = 0; i < 9; ++i) answer("08 A4 00 05 A2 01 00 05 00");
    EXPECT_EQ(take().size(), 9u);
    answer("08 A4 00 05 A2 01 00 05 00");
    EXPECT_EQ(take(), std::vector<Bytes>{});
    EXPECT_EQ(PanelFwPushPhase(), WAIT_NEXT_UPGRADE_TIMEOUT);
}

TEST_F(PanelFwPushTest, UnknownPanelsAndMissingContainersStartNothing)
{
    post(ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION);
    take();
    answer("09 A4 00 06 A1 51 01 02 03 04");  // type above 0x4F
    EXPECT_EQ(take(), std::vector<Bytes>{});
    EXPECT_EQ(IsPanelFwUpgradeTaskActive(), eOS_FALSE);
    unlink(root_.at(PANEL_UPGRADE_FILE_PATH).c_str());
    // Initialises again with the container gone; after that neither a panel nor a decoder request
    // sends anything.
    init();
    post(ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION);
    post(ePANEL_UPGRADE_MSG_REQ_DECODER_VERSION);
    EXPECT_EQ(take(), std::vector<Bytes>{});
    EXPECT_EQ(IsPanelFwUpgradeTaskActive(), eOS_FALSE);
}

TEST_F(PanelFwPushTest, OnAVlanBoardTheDecoderBoardGoesFirst)
{
    CntSetBoardVersion(6);  // a board with the VLAN switch
    // The entry starting with 165 is the decoder board's, with version 9 and 70 bytes.
    root_.write(PANEL_UPGRADE_FILE_PATH, make_container({{165, 163, 9, std::string(70, 'd')}, {160, 163, 5, "p"}}));
    init();
    // Up to date: the panel is asked next.
    post(ePANEL_UPGRADE_MSG_REQ_DECODER_VERSION);
    EXPECT_EQ(take(), std::vector<Bytes>{hex("04 24 FA 01 21")});
    // Version 9 equals the one in the container, so the decoder board is done and the panel's turn
    // comes.
    answer("09 A4 FA 06 A1 21 00 00 00 09");
    EXPECT_EQ(take(), std::vector<Bytes>{hex("04 24 00 01 21")});
    // Another version: the boot loader first, then the image.
    init();
    post(ePANEL_UPGRADE_MSG_REQ_DECODER_VERSION);
    take();
    // Version 8 differs from 9. The board runs its application (0x21), so command 0x23 has to come
    // before the image; a panel that answers 0x20 gets the start command directly.
    answer("09 A4 FA 06 A1 21 00 00 00 08");
    EXPECT_EQ(take(), std::vector<Bytes>{hex("04 24 FA 01 23")});
    answer("05 A4 FA 02 A3 00");
    // 0x46 is 70, the length of the decoder image.
    EXPECT_EQ(take(), std::vector<Bytes>{hex("0B 24 FA 08 22 00 00 00 00 46 00 00")});
    // The board version is global and would change the course of later tests.
    CntSetBoardVersion(0);
}

}  // namespace
