/*
 * Feeds small configurations to the logger and checks what it accepts, which rules a record
 * matches, how it is rendered and how its file is created. The tests go through the fixture's
 * init(), which stores the text under a temporary board root and loads it from there. One
 * configuration can be active at a time, so a test that loads several calls zlog_fini() after a
 * successful load before it tries the next. Most results are read back from the log files, the
 * refusals from the return code and stderr.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

#include "tests/platform/zlog/zlog_fixture.h"

namespace {

// The sections stand in the order global, levels, formats, rules, because formats after rules are
// refused (see kBadConfs). TRACE and CRIT have to be defined here, since the rules below use them.
// Sizes appear with several suffixes and in both cases, such as 2MB, 1K, 10mb and 1k*0.
const char* const kFullConf = R"(# every key and form the logger reads
[global]
strict init = true
buffer min = 1024
buffer max = 2MB
rotate lock file = /opt/log/zlog.lock
default format = "%d.%us %-6V (%c:%F:%L) - %m%n"
file perms = 640
reload conf period = 0
fsync period = 1K

[levels]
TRACE = 10
CRIT = 130, LOG_CRIT

[formats]
simple = "%m%n"
normal = "%d(%F %T) %5.3c %v %U %f %p %t %T %H %ms %% %m%n"

[rules]
default.*      >stdout; simple
my_.trace      >stderr;
my_cat.!ERROR  "/opt/log/aa.log"
my_dog.=debug  -"/opt/log/bb.log", 10mb
*.*            "/opt/log/cc.log", 1k*0 ~ "/opt/log/cc.#2r.log" ; normal
!.CRIT         "/opt/log/dd.log",1M*3
)";

// One configuration that init() has to refuse; what names the case in a failure message.
struct BadConf {
    const char* what;
    const char* text;
};

// Keep a single fault in an entry. The test sees just -1 and some "zlog: " message, so a second
// fault would hide that the first is no longer detected. For example, 689 fails as permissions
// because 8 and 9 are not octal digits.
const BadConf kBadConfs[] = {
    {"unknown conversion", "[formats]\nf = \"%d %Q %m%n\"\n[rules]\na.INFO >stdout; f\n"},
    {"%u without s", "[formats]\nf = \"%u %m%n\"\n"},
    {"unclosed %d(", "[formats]\nf = \"%d(%F %m%n\"\n"},
    {"unquoted format", "[formats]\nf = %m%n\n"},
    {"format defined twice", "[formats]\nf = \"%m%n\"\nf = \"%m\"\n"},
    {"unknown global key", "[global]\nstrict inits = true\n"},
    {"bad boolean", "[global]\nstrict init = yes\n"},
    {"bad buffer size", "[global]\nbuffer max = 2XB\n"},
    {"non-octal perms", "[global]\nfile perms = 689\n"},
    {"relative lock file", "[global]\nrotate lock file = zlog.lock\n"},
    {"level out of range", "[levels]\nLOUD = 300\n"},
    {"unknown section", "[rule]\na.INFO >stdout\n"},
    {"sections out of order", "[rules]\na.INFO >stdout\n[formats]\nf = \"%m\"\n"},
    {"line outside a section", "a.INFO >stdout\n"},
    {"rule without level", "[rules]\ntarvo_cat \"/opt/log/a.log\"\n"},
    {"rule without output", "[rules]\ntarvo_cat.INFO\n"},
    {"unknown level", "[rules]\na.VERBOSE >stdout\n"},
    {"bad category", "[rules]\na-b.INFO >stdout\n"},
    {"unknown format name", "[rules]\na.INFO >stdout; nosuch\n"},
    {"unquoted path", "[rules]\na.INFO /opt/log/a.log\n"},
    {"relative path", "[rules]\na.INFO \"log/a.log\"\n"},
    {"path with conversion", "[rules]\na.INFO \"/opt/log/%c.log\"\n"},
    {"unsupported output", "[rules]\na.INFO >syslog, LOG_LOCAL0\n"},
    {"text after the path", "[rules]\na.INFO \"/opt/log/a.log\" junk\n"},
    {"bad rotation size", "[rules]\na.INFO \"/opt/log/a.log\", 1XB * 5\n"},
    {"bad archive count", "[rules]\na.INFO \"/opt/log/a.log\", 1MB * x\n"},
    {"archive without #r", "[rules]\na.INFO \"/opt/log/a.log\", 1MB * 5 ~ \"/opt/log/a.old\"\n"},
    {"sequence archive", "[rules]\na.INFO \"/opt/log/a.log\", 1MB * 5 ~ \"/opt/log/a.#s.log\"\n"},
};

}  // namespace

class ZlogConfTest : public ZlogFixture {};

TEST_F(ZlogConfTest, ReadsTheWholeSubset)
{
    ASSERT_EQ(init(kFullConf), 0);
    // The rotating rules opened the lock file under the board root.
    EXPECT_TRUE(exists("/opt/log/zlog.lock"));
    // Nothing has been logged yet, so init() itself must have created this file.
    EXPECT_TRUE(exists("/opt/log/cc.log"));
}

TEST_F(ZlogConfTest, ShippedConfigurationParses)
{
    const char* src = getenv("CC_SOURCE_DIR");
    // Building a std::string from a null pointer is undefined, so the test stops here when the
    // variable is not set.
    ASSERT_NE(src, nullptr);
    std::ifstream in(std::string(src) + "/config/zlog.conf");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty text; without this check a wrong path would pass
    // for an empty configuration.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(init(text), 0);
}

TEST_F(ZlogConfTest, RefusesWhatItCannotRead)
{
    for (const BadConf& c : kBadConfs) {
        SCOPED_TRACE(c.what);
        // Captured anew for every case, so a message from an earlier refusal cannot satisfy the
        // check below.
        testing::internal::CaptureStderr();
        EXPECT_EQ(init(c.text), -1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("zlog: "), std::string::npos);
        // A refused configuration must leave the logger as if it had not been initialised, with no
        // categories to hand out.
        EXPECT_EQ(zlog_get_category("a"), nullptr);
        zlog_fini();
    }
    // Here the configuration file itself does not exist, which must fail like an unreadable text.
    EXPECT_EQ(zlog_init(root_.at("/etc/missing.conf").c_str()), -1);
}

TEST_F(ZlogConfTest, InitialisesOnceUntilFinished)
{
    EXPECT_EQ(zlog_get_category("a"), nullptr);
    ASSERT_EQ(init("[rules]\na.INFO \"/opt/log/a.log\"\n"), 0);
    // Refused although the text is the same: an active logger has to be finished before it can be
    // initialised again.
    EXPECT_EQ(init("[rules]\na.INFO \"/opt/log/a.log\"\n"), -1);
    // Asking twice for one name gives the same pointer, so callers may look a category up again or
    // keep it.
    EXPECT_EQ(zlog_get_category("a"), zlog_get_category("a"));
    zlog_fini();
    // A second finish in a row must do no harm, and the init() at the end must still succeed.
    zlog_fini();
    EXPECT_EQ(zlog_get_category("a"), nullptr);
    EXPECT_EQ(init("[rules]\na.INFO \"/opt/log/a.log\"\n"), 0);
}

TEST_F(ZlogConfTest, MatchesRulesByCategoryAndLevel)
{
    // A plain level takes that level and above, "=" that level alone and "!" all but that level.
    // "app_" matches app itself as well as app_sub, so super.log gets both. The category "!" takes
    // what no other rule matched by category, which leaves just the record of other.
    ASSERT_EQ(init("[formats]\n"
                   "m = \"%c %V %m%n\"\n"
                   "[rules]\n"
                   "app.WARN   \"/opt/log/atleast.log\"; m\n"
                   "app.=info  \"/opt/log/equal.log\"; m\n"
                   "app.!INFO  \"/opt/log/notequal.log\"; m\n"
                   "app_.*     \"/opt/log/super.log\"; m\n"
                   "!.*        \"/opt/log/unmatched.log\"; m\n"),
              0);
    zlog_category_t* app = zlog_get_category("app");
    zlog_category_t* sub = zlog_get_category("app_sub");
    zlog_category_t* other = zlog_get_category("other");
    ASSERT_TRUE(app && sub && other);
    zlog_debug(app, "d");
    zlog_info(app, "i");
    zlog_warn(app, "w");
    zlog_error(app, "e");
    zlog_info(sub, "s");
    zlog_fatal(other, "o");

    // Read before zlog_fini(), so the records must be in the files by the time the logging calls
    // return.
    EXPECT_EQ(root_.read("/opt/log/atleast.log"), "app WARN w\napp ERROR e\n");
    EXPECT_EQ(root_.read("/opt/log/equal.log"), "app INFO i\n");
    EXPECT_EQ(root_.read("/opt/log/notequal.log"), "app DEBUG d\napp WARN w\napp ERROR e\n");
    EXPECT_EQ(root_.read("/opt/log/super.log"), "app DEBUG d\napp INFO i\napp WARN w\napp ERROR e\napp_sub INFO s\n");
    EXPECT_EQ(root_.read("/opt/log/unmatched.log"), "other FATAL o\n");
}

TEST_F(ZlogConfTest, RendersConversions)
{
    ASSERT_EQ(init("[levels]\n"
                   "TRACE = 10\n"
                   "[formats]\n"
                   "all = \"%d(%Y) %d %ms %us|%V|%v|%-7V|%5c|%.3c|%F|%f|%U|%L|%p|%%|%m|%t%n\"\n"
                   "[rules]\n"
                   "ab.TRACE \"/opt/log/f.log\"; all\n"
                   "abcdef.* \"/opt/log/f.log\"; all\n"),
              0);
    // The number after the file and after the function is the length of that string: 13 for
    // src/dir/a.cpp, 2 for fn. The line and the level follow. The argument "100%" shows that a
    // percent sign in an argument is not expanded again.
    zlog(zlog_get_category("ab"), "src/dir/a.cpp", 13, "fn", 2, 77, ZLOG_LEVEL_NOTICE, "x=%d %s", 5, "100%");
    // Level 10 is the TRACE defined in the configuration above, so its name must come out in %V
    // and %v.
    zlog(zlog_get_category("abcdef"), "b.cpp", 5, "g", 1, 1, 10, "t");

    // Time fields by shape ('9' a digit), the rest exactly, the thread id in hex.
    const std::string time = "9999 9999-99-99 99:99:99 999 999999|";
    const std::string pid = std::to_string(getpid());
    // A width pads and a precision cuts: %5c turns ab into three spaces and ab but leaves abcdef
    // whole, %.3c cuts abcdef to abc, and %-7V pads NOTICE on the right.
    const std::string want[] = {
        "NOTICE|notice|NOTICE |   ab|ab|src/dir/a.cpp|a.cpp|fn|77|" + pid + "|%|x=5 100%|0x",
        "TRACE|trace|TRACE  |abcdef|abc|b.cpp|b.cpp|g|1|" + pid + "|%|t|0x",
    };
    std::vector<std::string> got = lines(root_.read("/opt/log/f.log"));
    ASSERT_EQ(got.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const std::string& l = got[k];
        // Strictly longer, so the indexes below stay inside the line and at least one digit
        // follows 0x.
        ASSERT_GT(l.size(), time.size() + want[k].size()) << l;
        for (size_t i = 0; i < time.size(); ++i) {
            // The cast is needed because isdigit is undefined for negative char values.
            bool ok = time[i] == '9' ? isdigit(static_cast<unsigned char>(l[i])) != 0 : l[i] == time[i];
            EXPECT_TRUE(ok) << l;
        }
        EXPECT_EQ(l.substr(time.size(), want[k].size()), want[k]);
        // What follows 0x up to the end of the line is the thread id, which differs from run to
        // run, so its digits are checked but not its value.
        EXPECT_EQ(l.find_first_not_of("0123456789abcdef", time.size() + want[k].size()), std::string::npos) << l;
    }
}

TEST_F(ZlogConfTest, CutsRecordsAtBufferMax)
{
    ASSERT_EQ(init("[global]\nbuffer max = 64\n[formats]\nm = \"%m%n\"\n[rules]\na.INFO \"/opt/log/a.log\"; m\n"), 0);
    zlog_info(zlog_get_category("a"), "%s", std::string(200, 'x').c_str());
    // The limit of 64 bytes includes the newline: of the 200 x's 63 remain, and the newline is
    // kept so that the next record starts on its own line.
    EXPECT_EQ(root_.read("/opt/log/a.log"), std::string(63, 'x') + "\n");
}

TEST_F(ZlogConfTest, CreatesFilesWithConfiguredPerms)
{
    // A fixed umask makes the result independent of the caller's. 022 clears no bit of 0600 or
    // 0640, so the modes below are those the logger asked for.
    mode_t old = umask(022);
    ASSERT_EQ(init("[rules]\na.INFO \"/opt/log/default.log\"\n"), 0);
    zlog_fini();
    ASSERT_EQ(init("[global]\nfile perms = 640\n[rules]\na.INFO \"/opt/log/g.log\"\n"), 0);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(root_.at("/opt/log/default.log").c_str(), &st), 0);
    // The mask drops the file type bits. Without a "file perms" line the mode is 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(root_.at("/opt/log/g.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ZlogConfTest, StrictInitNeedsTheLogFolder)
{
    const std::string rule = "[rules]\na.INFO \"/opt/nodir/a.log\"\n";
    testing::internal::CaptureStderr();
    // The folder /opt/nodir does not exist, and strict init turns that into a failure of init()
    // itself.
    EXPECT_EQ(init("[global]\nstrict init = true\n" + rule), -1);
    testing::internal::GetCapturedStderr();

    // Without strict init the file is opened once its folder exists.
    ASSERT_EQ(init("[global]\nstrict init = false\n" + rule), 0);
    zlog_category_t* a = zlog_get_category("a");
    // Logged while the folder is missing: the record is dropped, not held back for later.
    zlog_info(a, "lost");
    ASSERT_EQ(board_mkdirs("/opt/nodir"), 0);
    zlog_info(a, "kept");
    std::string got = root_.read("/opt/nodir/a.log");
    EXPECT_EQ(got.find("lost"), std::string::npos);
    // The rule names no format, so the default one applies, which puts "] " before the message.
    EXPECT_NE(got.find("] kept\n"), std::string::npos) << got;
}
