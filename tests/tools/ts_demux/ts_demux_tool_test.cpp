// build/bin/ts_demux on an ffmpeg stream: the PAT/PMT it prints and the
// elementary streams it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_board_root.h"
#include "tests/support/ts_stream.h"

namespace {

std::string tool()
{
    const char* bin = getenv("CC_BINARY_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/bin/ts_demux";
}

// Output and exit status of a command.
int run(const std::string& cmd, std::string* out)
{
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) out->append(buf);
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(TsDemuxTool, WritesEachElementaryStreamAndPrintsTheTables)
{
    TempBoardRoot dir;
    ASSERT_TRUE(ts_test::make_stream(dir.path(), 3));
    for (const char* piece : {"", " 188", " 7"}) {
        SCOPED_TRACE(piece);
        std::string outdir = dir.path() + "/out" + piece;
        outdir.erase(outdir.find(' ') == std::string::npos ? outdir.size() : outdir.find(' '), 1);
        ASSERT_EQ(system(("mkdir -p '" + outdir + "'").c_str()), 0);
        std::string out;
        ASSERT_EQ(run(tool() + " '" + dir.path() + "/test.ts' '" + outdir + "'" + piece, &out), 0) << out;
        EXPECT_NE(out.find("program 1 PMT PID 4096"), std::string::npos) << out;
        EXPECT_NE(out.find("PCR PID 256"), std::string::npos) << out;
        EXPECT_NE(out.find("PID 256 stream type 0x02 video"), std::string::npos) << out;
        EXPECT_NE(out.find("PID 257 stream type 0x03 audio"), std::string::npos) << out;
        EXPECT_TRUE(ts_test::read_file(outdir + "/256.es") == ts_test::read_file(dir.path() + "/v.ref"));
        EXPECT_TRUE(ts_test::read_file(outdir + "/257.es") == ts_test::read_file(dir.path() + "/a.ref"));
    }
}

// Writes run on a thread of their own; a failed one still fails the run.
TEST(TsDemuxTool, FailedWriteGivesStatusOne)
{
    TempBoardRoot dir;
    ASSERT_TRUE(ts_test::make_stream(dir.path(), 3));
    std::string outdir = dir.path() + "/out";
    ASSERT_EQ(system(("mkdir -p '" + outdir + "' && ln -s /dev/full '" + outdir + "/256.es'").c_str()), 0);
    std::string out;
    EXPECT_EQ(run(tool() + " '" + dir.path() + "/test.ts' '" + outdir + "'", &out), 1) << out;
    EXPECT_TRUE(ts_test::read_file(outdir + "/257.es") == ts_test::read_file(dir.path() + "/a.ref"));
}

TEST(TsDemuxTool, BadArguments)
{
    std::string out;
    EXPECT_EQ(run(tool(), &out), 2);
    EXPECT_NE(out.find("usage: ts_demux FILE OUTDIR [PIECE_BYTES]"), std::string::npos);
    out.clear();
    EXPECT_EQ(run(tool() + " /nonexistent/x.ts /tmp", &out), 1);
    EXPECT_NE(out.find("Error:  cannot read /nonexistent/x.ts"), std::string::npos);
    out.clear();
    EXPECT_EQ(run(tool() + " /dev/null /tmp 0", &out), 2);
    EXPECT_NE(out.find("Error:  bad piece size 0"), std::string::npos);
}

}  // namespace
