// The card reader through libnfc, the pseudo-terminal bridge, the real panel
// link and the PN532 simulator behind the panel simulator (real time).
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/panel_ic_reader.h"
#include "tests/sim/panel/panel_sim.h"
#include "tests/sim/panel/pn532_sim.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/wait_until.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool contains(const Bytes& hay, const Bytes& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// The count includes "." and ".." and the descriptor opendir itself holds. These extras are the
// same on each call, so only the difference between two counts has a meaning.
int open_fds()
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d) != nullptr) ++n;
    closedir(d);
    return n;
}

int udp_socket()
{
    return socket(AF_INET, SOCK_DGRAM, 0);
}

// The address the reader binds, used here both to occupy its port and to send it foreign
// datagrams.
sockaddr_in loopback()
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(PN532_LOOPBACK_PORT);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

struct Read {
    int result;
    std::string text;
    std::chrono::milliseconds took;
};

// One panel with a PN532 for the whole suite: the reader's socket and
// context live as long as the process, as on the board.
class PanelIcReaderTest : public ::testing::Test {
   protected:
    // The order matters: the simulated panel must exist before the serial module starts, and its
    // type must have been taken in before the reader is started.
    static void SetUpTestSuite()
    {
        root_ = new TempBoardRoot();
        root_->write("/dev/.keep", "");
        panel_ = new PanelSim(root_->at("/dev/ttyS1"));
        ASSERT_TRUE(panel_->ok());
        panel_->set_type(1);
        panel_->set_on_frame([](const Bytes& p) {
            // When armed, the chip goes mute just before it would see the list command (D4 4A), so
            // the exchanges before it succeed and the read breaks off in the middle.
            if (muteOnList_.load() && p.size() > 4 && p[1] == 0x28 && contains(p, {0xD4, 0x4A})) {
                pn532_.set_mode(Pn532Sim::Mode::Mute);
            }
            for (const Bytes& r : pn532_.on_panel_payload(p)) panel_->send_payload(r);
        });
        ASSERT_EQ(CtrlPanelSerialModuleInit(), 0);
        panel_->send_type_report();
        ASSERT_TRUE(wait_until([] { return GetPanelType() == PANEL_TYPE_WITH_LCD; }));
        // The port is taken when the reader starts; it binds once it is free.
        const int blocker = udp_socket();
        sockaddr_in a = loopback();
        // The port stays occupied during init_pn532_drv(), so its bind error lands in initOut_ for
        // the first test to check; closing the blocker then frees the port.
        ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        testing::internal::CaptureStdout();
        init_pn532_drv();
        initOut_ = new std::string(testing::internal::GetCapturedStdout());
        close(blocker);
    }

    // The panel's thread calls the PN532 simulator: it stops first.
    static void TearDownTestSuite()
    {
        delete panel_;
        panel_ = nullptr;
    }

    // The chip simulator is shared by the suite, so each test starts from the same state: switched
    // on, answers in one piece, no cards and an empty log.
    void SetUp() override
    {
        pn532_.set_mode(Pn532Sim::Mode::On);
        pn532_.set_split(1);
        pn532_.set_cards({});
        muteOnList_ = false;
        pn532_.clear_received();
    }

    static Read read_card()
    {
        // Zeroed, so a read that stores no number gives an empty text.
        uint8_t buf[31] = {};
        const auto t0 = std::chrono::steady_clock::now();
        const int r = getPanelIcId(buf, sizeof buf);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        return {r, reinterpret_cast<char*>(buf), took};
    }

    static TempBoardRoot* root_;
    static std::string* initOut_;
    static PanelSim* panel_;
    static Pn532Sim pn532_;
    // Atomic because the test sets it while the panel's thread reads it.
    static std::atomic<bool> muteOnList_;
};

TempBoardRoot* PanelIcReaderTest::root_ = nullptr;
std::string* PanelIcReaderTest::initOut_ = nullptr;
PanelSim* PanelIcReaderTest::panel_ = nullptr;
Pn532Sim PanelIcReaderTest::pn532_;
std::atomic<bool> PanelIcReaderTest::muteOnList_{false};

TEST_F(PanelIcReaderTest, PortTakenAtStartIsBoundOnceFree)
{
    EXPECT_NE(initOut_->find("Error:  card reader: cannot bind 127.0.0.1:6789"), std::string::npos) << *initOut_;
    pn532_.set_cards({{0x00, 0x00, 0x01, 0x02}});
    // Reads are repeated because the reader may take the port only some time after it was freed.
    EXPECT_TRUE(wait_until([] { return read_card().result == 1; }));
}

TEST_F(PanelIcReaderTest, OpenWakesTheChipAndAReadListsTheCard)
{
    pn532_.set_cards({{0x00, 0x00, 0x01, 0x02}});
    const Read r = read_card();
    EXPECT_EQ(r.result, 1);
    // The card's bytes are one number, most significant first, printed in decimal: 00 00 01 02 is
    // 1 * 256 + 2 = 258.
    EXPECT_EQ(r.text, "258");

    const Bytes log = pn532_.received();
    // Two 55 bytes, filled up with zeros to 16.
    Bytes wake = {0x55, 0x55};
    wake.resize(16, 0x00);
    // In these frames the length and the byte after it add up to 100 hex, as do the data and their
    // checksum: 03 + FD, and D4 + 14 + 01 + 17.
    const Bytes sam = {0x00, 0x00, 0xFF, 0x03, 0xFD, 0xD4, 0x14, 0x01, 0x17, 0x00};
    const Bytes diag = {0xD4, 0x00, 0x00, 'l', 'i', 'b', 'n', 'f', 'c'};
    const Bytes list = {0x00, 0x00, 0xFF, 0x04, 0xFC, 0xD4, 0x4A, 0x01, 0x00, 0xE1, 0x00};
    ASSERT_GE(log.size(), wake.size() + sam.size());
    EXPECT_TRUE(std::equal(wake.begin(), wake.end(), log.begin()));
    EXPECT_TRUE(std::equal(sam.begin(), sam.end(), log.begin() + 16));
    const auto d = std::search(log.begin(), log.end(), diag.begin(), diag.end());
    EXPECT_NE(d, log.end());
    // The diagnose command must come after the wake-up and the 10-byte frame behind it, so at
    // offset 26 or later.
    EXPECT_GT(d - log.begin(), 16 + static_cast<long>(sam.size()) - 1);
    EXPECT_TRUE(contains(log, list));
}

TEST_F(PanelIcReaderTest, AckTravelsInOne0x84Command)
{
    std::vector<Bytes> sent;
    // The hook may run on another thread than the test, so both lock this around sent.
    std::mutex mu;
    panel_->set_on_send([&](const Bytes& p) {
        std::lock_guard<std::mutex> lk(mu);
        sent.push_back(p);
    });
    pn532_.set_cards({{0x00, 0x00, 0x01, 0x02}});
    EXPECT_EQ(read_card().result, 1);
    // The hook refers to sent and mu on this stack, so it must be removed before they go out of
    // scope.
    panel_->set_on_send(nullptr);
    std::lock_guard<std::mutex> lk(mu);
    // 08 counts the bytes after it: the command 84, the length 06 and the six bytes of the ACK. An
    // ACK spread over two commands would not match.
    EXPECT_NE(std::find(sent.begin(), sent.end(), Bytes{0x08, 0x84, 0x06, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00}),
              sent.end());
    EXPECT_EQ(PanelSim::encode(sent.front()),
              (Bytes{0x7E, 0x08, 0x84, 0x06, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x7E}));
}

TEST_F(PanelIcReaderTest, TwoCardsGiveTwoTargetsAndTheFirstNumber)
{
    pn532_.set_cards({{0x00, 0x00, 0x01, 0x02}, {0x11, 0x22, 0x33, 0x44}});
    const Read r = read_card();
    // The result counts the cards, while the text holds the first card's number only.
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.text, "258");
}

TEST_F(PanelIcReaderTest, AnswerSplitOverThreeCommandsIsReassembled)
{
    // Each answer now arrives in pieces, so the reader has to join them before it has a whole
    // frame.
    pn532_.set_split(3);
    pn532_.set_cards({{0x00, 0x00, 0x01, 0x02}});
    const Read r = read_card();
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.text, "258");
}

TEST_F(PanelIcReaderTest, NoCardListsNothing)
{
    // An empty field gives 0, as distinct from the -1 of a chip that is switched off.
    EXPECT_EQ(read_card().result, 0);
}

TEST_F(PanelIcReaderTest, ChipMutedMidReadReturnsWithinTwoSeconds)
{
    pn532_.set_cards({{0x00, 0x00, 0x01, 0x02}});
    muteOnList_ = true;
    const Read r = read_card();
    EXPECT_TRUE(r.result == 0 || r.result == -1) << r.result;
    EXPECT_EQ(r.text, "");
    EXPECT_LT(r.took.count(), 2000);
    // The next read finds the chip again, with no stale bytes in the way.
    muteOnList_ = false;
    pn532_.set_mode(Pn532Sim::Mode::On);
    const Read again = read_card();
    EXPECT_EQ(again.result, 1);
    EXPECT_EQ(again.text, "258");
}

TEST_F(PanelIcReaderTest, NoChipFailsEachTryWithinTwoSecondsAndLeaksNothing)
{
    pn532_.set_mode(Pn532Sim::Mode::Off);
    // One read comes before the first count, so that descriptors opened once and then kept do not
    // look like a leak.
    EXPECT_EQ(read_card().result, -1);
    const int fds = open_fds();
    for (int i = 0; i < 20; ++i) {
        const Read r = read_card();
        EXPECT_EQ(r.result, -1);
        EXPECT_LT(r.took.count(), 2000);
    }
    EXPECT_EQ(open_fds(), fds);
}

TEST_F(PanelIcReaderTest, ForeignDatagramsAreDropped)
{
    pn532_.set_mode(Pn532Sim::Mode::Off);
    // Another sender offers a whole conversation: ACKs and answers.
    int s = udp_socket();
    ASSERT_GE(s, 0);
    sockaddr_in a = loopback();
    std::atomic<bool> stop{false};
    std::thread spam([&] {
        // A well-formed ACK and answer, so that the sender is the only ground for dropping it.
        // With the chip off, a result other than -1 would mean the reader had listened to the
        // stranger.
        Bytes b = Pn532Sim::ack_frame();
        const Bytes r = Pn532Sim::reply_frame(0x14, {});
        b.insert(b.end(), r.begin(), r.end());
        while (!stop) {
            sendto(s, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const Read r = read_card();
    stop = true;
    spam.join();
    close(s);
    EXPECT_EQ(r.result, -1);
    pn532_.set_mode(Pn532Sim::Mode::On);
    pn532_.set_cards({{0x00, 0x00, 0x01, 0x02}});
    // A correct read straight afterwards shows that the foreign bytes left nothing behind in the
    // reader.
    EXPECT_EQ(read_card().text, "258");
}

}  // namespace
