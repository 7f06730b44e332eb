// The system settings page end to end, in the test's own network namespace:
// a board root laid out by the run command, the controller program running,
// lighttpd serving the built CGI programs behind the board's password file.
// The form posted to systemset must be applied and stored by the controller
// exactly as the record model says, and systemget must read it back.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <iconv.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/frame_codec/frame_codec.h"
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

// text converted from UTF-8 to GB2312.
std::string gb2312_of(const std::string& utf)
{
    iconv_t cd = iconv_open("gb2312", "utf-8");
    std::string out(utf.size(), '\0');
    char* in = const_cast<char*>(utf.data());
    size_t inLeft = utf.size();
    char* o = &out[0];
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    EXPECT_NE(rc, static_cast<size_t>(-1));
    out.resize(out.size() - outLeft);
    return out;
}

// A client of the controller's local link (127.0.0.1:18000).
class LocalLinkClient {
   public:
    LocalLinkClient()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(18000);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~LocalLinkClient() { close(fd_); }
    bool connected() const { return connected_; }
    // One type-1 frame with the JSON text.
    bool send_json(const std::string& text)
    {
        std::string raw = {0x00, 0x01, static_cast<char>(text.size() >> 8), static_cast<char>(text.size() & 0xFF)};
        raw += text;
        std::string wire(FrameEncodedMax(static_cast<uint32_t>(raw.size())), '\0');
        const int n = FrameEncode(reinterpret_cast<const uint8_t*>(raw.data()), static_cast<uint32_t>(raw.size()),
                                  reinterpret_cast<uint8_t*>(&wire[0]), static_cast<uint32_t>(wire.size()));
        return n > 0 && ::send(fd_, wire.data(), static_cast<size_t>(n), MSG_NOSIGNAL) == n;
    }
    // Every frame's bytes received so far, unescaped, delimiters dropped.
    const std::string& received()
    {
        char buf[8192];
        pollfd pfd{fd_, POLLIN, 0};
        while (poll(&pfd, 1, 0) > 0) {
            const ssize_t r = recv(fd_, buf, sizeof buf, 0);
            if (r <= 0) break;
            for (ssize_t i = 0; i < r; ++i) {
                const uint8_t b = static_cast<uint8_t>(buf[i]);
                if (b == FRAME_FLAG) continue;
                if (escaped_) {
                    text_ += static_cast<char>(b ^ FRAME_ESC_XOR);
                    escaped_ = false;
                } else if (b == FRAME_ESC) {
                    escaped_ = true;
                } else {
                    text_ += static_cast<char>(b);
                }
            }
        }
        return text_;
    }

   private:
    int fd_ = -1;
    bool connected_ = false;
    bool escaped_ = false;
    std::string text_;
};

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

TEST_F(WebSettingsE2e, FullWidthRoomNameFromTheServer)
{
    // 16 and 48 GB2312 characters: the whole 32 and 96 bytes, no zero.
    const std::string name = "第一教学楼三层多媒体教室东侧一号";
    std::string location;
    for (int i = 0; i < 3; ++i) location += "东西南北中教学楼实验室一二三四五";
    const std::string gbName = gb2312_of(name);
    const std::string gbLocation = gb2312_of(location);
    ASSERT_EQ(gbName.size(), 32u);
    ASSERT_EQ(gbLocation.size(), 96u);

    {
        LocalLinkClient link;
        ASSERT_TRUE(link.connected());
        ASSERT_TRUE(link.send_json(
            "{\"primative\":\"Config\",\"name\":\"" + name + "\",\"location\":\"" + location +
            "\",\"config\":{\"system\":{\"deviceStartType\":0,\"deviceLinkProjector\":0,\"deviceLinkProjector2\":0,"
            "\"deviceLinkComputer\":0,\"deviceLinkMic\":0,\"presetHDMIRatio\":0,\"buildInHDMIAudio\":1,"
            "\"AngBrdEnable\":0,\"audoDectDelay\":0,\"brightEnFlag\":0}}}"));
        EXPECT_TRUE(wait_until([&] { return root_->read(kDevCfg).substr(0, 128) == gbName + gbLocation; }))
            << hex_of(root_->read(kDevCfg).substr(0, 128)) << "\n"
            << controller_output();
    }

    // Every reader converts the whole fields, and nothing behind them.
    Reply r = server_.curl("systemget", {"-u", "admin:admin"});
    EXPECT_NE(r.body.find("\"name\":\"" + name + "\",\"desc\":\"" + location + "\","), std::string::npos) << r.body;

    // A new local-link client gets the state and the configuration.
    {
        LocalLinkClient link;
        ASSERT_TRUE(link.connected());
        const std::string state = "{ \"primative\": \"DevStatusUpdate\", \"name\": \"" + name + "\",";
        const std::string config =
            "{ \"primative\": \"Config\", \"name\": \"" + name + "\", \"location\": \"" + location + "\",";
        EXPECT_TRUE(wait_until([&] {
            const std::string& got = link.received();
            return got.find(state) != std::string::npos && got.find(config) != std::string::npos;
        })) << link.received();
    }

    // The page saved as it was shown writes the same bytes back.
    const std::string form = full_system_form();
    const std::string rest = form.substr(form.find("&sys_enabled=") + 1);
    r = server_.curl("systemset", {"-u", "admin:admin", "--data-urlencode", "name=" + name, "--data-urlencode",
                                   "desc=" + location, "--data-raw", rest});
    ASSERT_EQ(r.code, "200");
    EXPECT_EQ(r.body, "{\"success\":\"true\"}");
    const std::string main = gbName + gbLocation + full_form_main().substr(128);
    const std::string devcfg = main + Image(4).u32(0, record_byte_sum(main.data(), main.size())).str();
    EXPECT_TRUE(wait_until([&] { return root_->read(kDevCfg) == devcfg; }))
        << hex_of(root_->read(kDevCfg)) << "\nwant\n"
        << hex_of(devcfg);
}
