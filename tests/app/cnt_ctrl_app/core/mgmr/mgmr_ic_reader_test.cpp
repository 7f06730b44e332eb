// Card numbers from the console card reader: line assembly, and the reader
// thread on a pseudo-terminal standing in for /dev/tty0.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/cnt_ctrl_app/core/mgmr_ic_reader.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/mgmr_fixture.h"

namespace {

std::string text_of(const PostedMsg& m)
{
    return std::string(m.data.begin(), m.data.end());
}

TEST(MgmrIcReaderLineTest, LinesOfOneToThirtyBytesArePosted)
{
    open_manager_queue();
    drain_messages();
    const std::string s30(30, '7');
    const struct {
        const char* what;
        std::vector<std::string> chunks;
        std::vector<std::string> posted;
    } cases[] = {
        {"card then CR LF", {"1234567890\r\n"}, {"1234567890"}},
        {"empty lines post nothing", {"\r\n\r\n12\n\n34\r"}, {"12", "34"}},
        {"split over reads", {"12", "34", "\r\n"}, {"1234"}},
        {"thirty bytes", {s30 + "\n"}, {s30}},
        {"thirty-one bytes are dropped", {s30 + "8\n"}, {}},
        {"the bytes after an overlong run start anew", {s30 + "8", "9012\r\n"}, {"9012"}},
        {"no line end yet", {"5555"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tIcLineBuf line{};
        int posted = 0;
        for (const std::string& chunk : c.chunks) {
            posted += ic_reader_feed(&line, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
        }
        const std::vector<PostedMsg> msgs = drain_messages();
        ASSERT_EQ(msgs.size(), c.posted.size());
        EXPECT_EQ(posted, static_cast<int>(c.posted.size()));
        for (size_t i = 0; i < msgs.size(); ++i) {
            EXPECT_EQ(msgs[i].src, eMSG_SRC_TYPE_IC_READER);
            EXPECT_EQ(msgs[i].type, eSVC_MSG_TYPE_IC_READER_DATA);
            EXPECT_EQ(text_of(msgs[i]), c.posted[i]);
        }
    }
}

// The reader thread waits for the ready state, then reads the typed card.
TEST(MgmrIcReaderThreadTest, TypedCardOnTheTerminalPostsOneMessageOnceReady)
{
    TempBoardRoot root;
    open_manager_queue();
    drain_messages();
    sys_state_set_sys_ready_state(eOS_FALSE);

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    mkdir(root.at("/dev").c_str(), 0755);
    ASSERT_EQ(symlink(ptsname(master), root.at("/dev/tty0").c_str()), 0);

    tVosTid tid = 0;
    ASSERT_EQ(VosNewTask(ICReaderThread, nullptr, eOD_PRIO_LOW, 4096, &tid), eOD_RET_SUCCESS);
    const std::string typed = "1234567890\r\n";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    EXPECT_TRUE(drain_messages(1500).empty());

    sys_state_set_sys_ready_state(eOS_TRUE);
    std::vector<PostedMsg> msgs = drain_messages(5000);
    const std::vector<PostedMsg> more = drain_messages(500);
    msgs.insert(msgs.end(), more.begin(), more.end());
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].src, eMSG_SRC_TYPE_IC_READER);
    EXPECT_EQ(msgs[0].type, eSVC_MSG_TYPE_IC_READER_DATA);
    EXPECT_EQ(text_of(msgs[0]), "1234567890");
    // The thread runs for the life of the process; the terminal stays open.
}

}  // namespace
