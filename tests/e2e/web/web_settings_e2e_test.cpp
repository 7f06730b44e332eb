// The system settings page end to end, in the test's own network namespace:
// a board root laid out by the run command, the controller program running,
// lighttpd serving the built CGI programs behind the board's password file.
// The form posted to systemset must be applied and stored by the controller
// exactly as the record model says, and systemget must read it back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/records/record_file.h"
#include "tests/support/net_ns.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/wait_until.h"
#include "tests/web/cgi/advanced_form_model.h"
#include "tests/web/cgi/cgi_support.h"
#include "tests/web/cgi/golden_text.h"
#include "tests/web/cgi/system_form_model.h"
#include "tests/web/cgi/web_server_support.h"

namespace {

const char* const kFirstPrj = "/opt/smp86xx/config/firstProjectorCfg";
const char* const kHdbtPrj = "/opt/smp86xx/hdbtPrjCfg";
const char* const kDevCfg = "/opt/smp86xx/devcfg";
const char* const kVarConfig = "/var/config";
const char* const kScreens = "/opt/smp86xx/config/huaWeiScrBinCfg";
const char* const kSysAdv = "/opt/smp86xx/sysAdvCfg";
const char* const kRfLink = "/opt/smp86xx/config/rfLinkBinCfg";
const char* const kThirdRec = "/opt/smp86xx/thirdReccfg";

// Something bound to UDP 127.0.0.1:8306 in this namespace.
bool settings_port_bound()
{
    std::ifstream in("/proc/net/udp");
    std::stringstream s;
    s << in.rdbuf();
    return s.str().find("0100007F:2072 ") != std::string::npos;
}

// A golden answer of the page tests (bodies as curl shows them).
std::string page_golden(const std::string& name)
{
    std::ifstream in(golden_path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The body of a golden answer of the CGI tests (its header dropped).
std::string golden_body(const std::string& name)
{
    std::ifstream in(source_dir() + "/tests/web/cgi/golden/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    const size_t end = text.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : text.substr(end + 4);
}

class WebSettingsE2e : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(enter_own_net_ns()) << "needs root for a network namespace";
        root_ = new TempBoardRoot();
        ASSERT_EQ(proc_run({"bash", source_dir() + "/scripts/make_board_root.sh", root_->path()}), 0);
        start_controller();
        ASSERT_TRUE(wait_until(settings_port_bound)) << controller_output();
        ASSERT_TRUE(wait_until([] { return root_->read(kDevCfg).size() == 484; })) << controller_output();
        setenv("CGI_TEST_SLEEP_MS", "0", 1);
        ASSERT_TRUE(server_.start(root_->path())) << root_->read("/run/lighttpd.log");
    }
    static void TearDownTestSuite()
    {
        server_.stop();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        delete root_;
        root_ = nullptr;
    }

    static void start_controller()
    {
        const char* dir = std::getenv("CC_BINARY_DIR");
        const std::string bin = std::string(dir != nullptr ? dir : ".") + "/bin/central_controller";
        const std::string out = root_->at("/controller.out");
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid_, 0);
    }
    static std::string controller_output() { return root_->read("/controller.out"); }

    static TempBoardRoot* root_;
    static WebServerRun server_;
    static pid_t pid_;
};

TempBoardRoot* WebSettingsE2e::root_ = nullptr;
WebServerRun WebSettingsE2e::server_;
pid_t WebSettingsE2e::pid_ = -1;

}  // namespace

TEST_F(WebSettingsE2e, BasicAuthenticationFromTheBoardPasswordFile)
{
    EXPECT_EQ(server_.curl("systemget", {}).code, "401");
    Reply r = server_.curl("systemget", {"-u", "admin:admin"});
    EXPECT_EQ(r.code, "200");
    EXPECT_EQ(r.body.rfind("{\"success\":\"true\",", 0), 0u) << r.body;
}

TEST_F(WebSettingsE2e, SystemSetIsAppliedByTheControllerAndReadBack)
{
    // The controller keeps its own enable state in the low nibble of byte
    // 128; a board without an offline schedule starts enabled, as the form says.
    const std::string main = full_form_main();
    const std::string devcfg = main + Image(4).u32(0, record_byte_sum(main.data(), main.size())).str();

    Reply r = server_.curl("systemset", {"-u", "admin:admin", "--data-raw", full_system_form()});
    ASSERT_EQ(r.code, "200");
    EXPECT_EQ(r.body, "{\"success\":\"true\"}");

    // Types 11 and 3 stored by the receiver, 0 written back by the tick, 9 saved by the manager.
    auto stored = [](const char* path, const std::string& want) {
        return wait_until([&] { return root_->read(path) == want; });
    };
    EXPECT_TRUE(stored(kFirstPrj, full_form_projector1())) << hex_of(root_->read(kFirstPrj));
    EXPECT_TRUE(stored(kHdbtPrj, full_form_projector2())) << hex_of(root_->read(kHdbtPrj));
    EXPECT_TRUE(stored(kDevCfg, devcfg)) << hex_of(root_->read(kDevCfg)) << "\nwant\n" << hex_of(devcfg);
    EXPECT_TRUE(stored(kVarConfig, devcfg)) << hex_of(root_->read(kVarConfig));
    EXPECT_TRUE(stored(kScreens, full_form_screens())) << hex_of(root_->read(kScreens));
    struct stat st {};
    ASSERT_EQ(stat(root_->at(kScreens).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(controller_output().find("s3cret"), std::string::npos) << "the screen password is never printed";

    // systemget prints what the controller stored: the golden text of the model records.
    const std::string want = golden_body("systemget_stored.txt");
    ASSERT_FALSE(want.empty());
    r = server_.curl("systemget", {"-u", "admin:admin"});
    EXPECT_EQ(r.code, "200");
    EXPECT_EQ(r.body, want);
}

TEST_F(WebSettingsE2e, AdvancedSetStoredByTheControllerAndReadBack)
{
    Reply r = server_.curl("advancedset", {"-u", "admin:admin", "--data-raw", full_advanced_form()});
    ASSERT_EQ(r.code, "200");
    EXPECT_EQ(r.body, "{\"success\":\"true\"}");
    auto stored = [](const char* path, const std::string& want) {
        return wait_until([&] { return root_->read(path) == want; });
    };
    EXPECT_TRUE(stored(kSysAdv, full_advanced_record())) << hex_of(root_->read(kSysAdv));
    EXPECT_TRUE(stored(kRfLink, full_advanced_rf_record())) << hex_of(root_->read(kRfLink));

    // The settings as the page test prints the same record; the RF-link text
    // is the one of the file the controller keeps.
    const std::string want = page_golden("advancedget_stored.txt");
    const std::string settings = want.substr(0, want.find(",\"rflink\" :"));
    ASSERT_FALSE(settings.empty());
    r = server_.curl("advancedget", {"-u", "admin:admin"});
    EXPECT_EQ(r.code, "200");
    EXPECT_EQ(r.body.substr(0, settings.size()), settings);
    EXPECT_EQ(r.body.find(",\"rflink\" :{\"ifconfig\":{\"2\":"), settings.size()) << r.body;
}

TEST_F(WebSettingsE2e, RecorderBaudRateDefaultedByTheController)
{
    Reply r = server_.curl("recorderset", {"-u", "admin:admin", "--data-raw", "recenable=on&open_cmd=0102"});
    ASSERT_EQ(r.code, "200");
    EXPECT_EQ(r.body, "{\"success\":\"true\"}");
    // Written by the program with baud rate 0, then by the controller with 5.
    const std::string want = Image(1024).slot(32, {0x01, 0x02}).u8(224, 1).u8(228, 5).str();
    EXPECT_TRUE(wait_until([&] { return root_->read(kThirdRec) == want; })) << hex_of(root_->read(kThirdRec));
    r = server_.curl("recorderget", {"-u", "admin:admin"});
    EXPECT_NE(r.body.find(",\"baund_rate\":\"5\",\"open_len\":\"2\",\"open_cmd\":\"0102\""), std::string::npos)
        << r.body;
}
