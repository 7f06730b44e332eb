// The settings-datagram receiver: what each datagram type does, its length
// rules, and the loopback-only socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/settings_rx.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/records/records.h"
#include "tests/support/temp_board_root.h"

namespace {

// The hook lambdas in the fixture capture nothing, so they reach the shared record through this
// function-local static. It outlives a single test, which is why SetUp clears it.
std::vector<std::string>& events()
{
    static std::vector<std::string> e;
    return e;
}

// Joins the records in the order they happened with commas, so one string comparison checks both
// content and order: "pause(1),pub(0)". With no events the result is "".
std::string joined()
{
    std::string s;
    for (const std::string& e : events()) s += (s.empty() ? "" : ",") + e;
    return s;
}

// A datagram: the type byte and n record bytes counting up from 1.
std::vector<uint8_t> datagram(uint8_t type, size_t n)
{
    std::vector<uint8_t> d(n + 1);
    d[0] = type;
    // The cast keeps the low eight bits, so in long records byte 256 is 0 and byte 257 is 1 again.
    // The vector has n + 1 bytes because the type byte comes first.
    for (size_t i = 1; i <= n; ++i) d[i] = static_cast<uint8_t>(i);
    return d;
}

class SettingsRxTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        static bool vosUp = false;
        // The queue is made once for the whole process and CntrCtrlQid keeps pointing at it. vosUp
        // is set last: if ASSERT_EQ leaves SetUp early, the next test tries again.
        if (!vosUp) {
            VosInit();
            tVosQid qid = VOS_INVALID_QID;
            ASSERT_EQ(VosNewQueue(400, 8, &qid), eOD_RET_SUCCESS);
            CntrCtrlQid = qid;
            vosUp = true;
        }
        events().clear();
        settings_rx_set_pause([](unsigned s) { events().push_back("pause(" + std::to_string(s) + ")"); });
        // The empty initialiser clears the hooks that are not set here.
        LanHooks h = {};
        h.PubDeviceCfgToServer = [](int t) { events().push_back("pub(" + std::to_string(t) + ")"); };
        lan_set_hooks(h);
    }
    void TearDown() override
    {
        // The queue is shared by the tests of this process, so a message left behind would be read
        // as the next test's own.
        drain();
        settings_rx_set_pause(nullptr);
        lan_set_hooks(LanHooks{});
    }

    // Runs one datagram through the receiver with stdout captured, so a test can look at the error
    // text in out_. The size passed includes the type byte.
    static eCgiInfoResult process(const std::vector<uint8_t>& d)
    {
        testing::internal::CaptureStdout();
        const eCgiInfoResult r = ProcessCgiInfo(d.data(), static_cast<uint32_t>(d.size()));
        out_ = testing::internal::GetCapturedStdout();
        return r;
    }

    // The posted messages, freed: "type/src/length".
    static std::vector<std::string> drain(std::vector<std::vector<uint8_t>>* payloads = nullptr)
    {
        std::vector<std::string> got;
        void* m = nullptr;
        // Reads until the queue reports something other than success, so the result holds what was
        // waiting, in posting order.
        while (VosRxQueue(CntrCtrlQid, 1, 0, &m) == eOD_RET_SUCCESS) {
            tSvcMsg* msg = static_cast<tSvcMsg*>(m);
            got.push_back(std::to_string(msg->msgType) + "/" + std::to_string(msg->msgSrc) + "/" +
                          std::to_string(msg->length));
            // The payload must be copied before FreeSvcMsg, as msg->data belongs to the message.
            if (payloads != nullptr) payloads->emplace_back(msg->data, msg->data + msg->length);
            FreeSvcMsg(msg);
        }
        return got;
    }

    TempBoardRoot root_;
    static std::string out_;
};
std::string SettingsRxTest::out_;

TEST_F(SettingsRxTest, EachTypePostsItsRecordThenPausesAndPublishesAsItsRuleSays)
{
    // size counts the record without its type byte. Type 10 with size 3 is a datagram of 4 bytes
    // and is expected as "110/0/3": the type byte is not part of the posted length.
    struct Case {
        uint8_t type;
        size_t size;
        std::string msg;     // type/src/length, or "" for no message
        std::string events;  // pauses and publishes, in order
    } cases[] = {
        {0, 480, "87/0/480", ""},
        {1, 65, "76/0/65", "pause(1),pub(0)"},
        {5, 256, "85/0/256", ""},
        {6, 1024, "93/0/1024", "pause(2),pub(0)"},
        {7, 1024, "100/0/1024", "pause(2),pub(0)"},
        {8, 34, "108/0/34", "pause(2)"},
        {9, 84, "109/0/84", "pause(2)"},
        {10, 3, "110/0/3", ""},
        {12, 104, "116/0/104", ""},
        {13, 390, "136/0/390", ""},
        {14, 55, "135/0/55", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        // Cleared per case, since SetUp runs once for the whole table.
        events().clear();
        std::vector<std::vector<uint8_t>> payloads;
        const std::vector<uint8_t> d = datagram(c.type, c.size);
        EXPECT_EQ(process(d), eCGI_INFO_POSTED);
        EXPECT_EQ(drain(&payloads), std::vector<std::string>{c.msg});
        // ASSERT rather than EXPECT, because payloads[0] is read next.
        ASSERT_EQ(payloads.size(), 1u);
        EXPECT_EQ(payloads[0], std::vector<uint8_t>(d.begin() + 1, d.end()));
        EXPECT_EQ(joined(), c.events);
    }
}

TEST_F(SettingsRxTest, ShortDatagramsChangeNothingAndLongerOnesPassTheRecordOnly)
{
    // Types 2 and 4 are left out: type 2 is ignored at whatever length the tests send, and type 4
    // has a table of variable length, checked below the loop.
    for (uint8_t type : {0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
        SCOPED_TRACE("type " + std::to_string(type));
        // Indexed by the type itself, so a new type needs its size at its own position. The zeros
        // at 2 and 4 only fill those positions; with them, sizes[type] - 1 would wrap around.
        static const size_t sizes[] = {480, 65, 0, 464, 0, 256, 1024, 1024, 34, 84, 3, 464, 104, 390, 55};
        events().clear();
        EXPECT_EQ(process(datagram(type, sizes[type] - 1)), eCGI_INFO_DROPPED);
        // rfind with position 0 can match only at the start, so this tests that the output begins
        // with the error prefix.
        EXPECT_EQ(out_.rfind("Error:  ", 0), 0u) << out_;
        EXPECT_TRUE(drain().empty());
        EXPECT_EQ(joined(), "");
    }
    // The VLAN table needs 24 bytes.
    EXPECT_EQ(process(datagram(4, 23)), eCGI_INFO_DROPPED);
    EXPECT_EQ(joined(), "");
    // Types 3 and 11 write files instead of posting messages, so an empty queue says nothing about
    // them; the absent files do.
    EXPECT_FALSE(std::ifstream(root_.at(REC_PATH_FIRST_PRJ)).good());
    EXPECT_FALSE(std::ifstream(root_.at(REC_PATH_HDBT_PRJ)).good());

    // Bytes beyond the record are not posted.
    EXPECT_EQ(process(datagram(10, 6)), eCGI_INFO_POSTED);
    // Six record bytes were sent and the message carries three.
    EXPECT_EQ(drain(), std::vector<std::string>{"110/0/3"});
}

TEST_F(SettingsRxTest, UnknownEmptyAndOversizedDatagramsAreDroppedAndTypeTwoIgnored)
{
    // Called directly to pass a real null pointer; the datagrams given to process hold at least
    // the type byte.
    EXPECT_EQ(ProcessCgiInfo(nullptr, 0), eCGI_INFO_DROPPED);
    EXPECT_EQ(process(datagram(15, 10)), eCGI_INFO_DROPPED);
    EXPECT_EQ(process(datagram(255, 1024)), eCGI_INFO_DROPPED);
    // Ignored is a result of its own, apart from dropped, and does not depend on the length: 0 and
    // 100 record bytes give the same.
    EXPECT_EQ(process(datagram(2, 0)), eCGI_INFO_IGNORED);
    EXPECT_EQ(process(datagram(2, 100)), eCGI_INFO_IGNORED);
    // One byte more than the 1024 of type 6. Surplus bytes after a short record are accepted in
    // the test above, so here it is the total size that is refused.
    EXPECT_EQ(process(datagram(6, 1025)), eCGI_INFO_DROPPED);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(joined(), "");
}

TEST_F(SettingsRxTest, ProjectorRecordsAreStoredAtOnceWithoutAManagerMessage)
{
    const std::vector<uint8_t> first = datagram(11, 464);
    std::vector<uint8_t> hdbt = datagram(3, 464);
    // Without this change both records would hold the same bytes, and records stored under each
    // other's path would go unnoticed.
    hdbt[100] = 0xEE;
    EXPECT_EQ(process(first), eCGI_INFO_STORED);
    EXPECT_EQ(process(hdbt), eCGI_INFO_STORED);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(root_.read(REC_PATH_FIRST_PRJ), std::string(first.begin() + 1, first.end()));
    EXPECT_EQ(root_.read(REC_PATH_HDBT_PRJ), std::string(hdbt.begin() + 1, hdbt.end()));
}

TEST_F(SettingsRxTest, VlanTablePausesAndPublishes)
{
    // A table is 24 bytes followed by entries of 6 bytes, here two, so 36 record bytes.
    EXPECT_EQ(process(datagram(4, 24 + 6 * 2)), eCGI_INFO_STORED);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(joined(), "pause(2),pub(0)");
}

TEST(SettingsRxSocket, BindsTheLoopbackAddressOnly)
{
    const int fd = CreateCgiUdpSock(0);
    ASSERT_GT(fd, 0);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    // The address is in network byte order and INADDR_LOOPBACK is in host order, hence ntohl.
    EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK);
    close(fd);
}

}  // namespace
