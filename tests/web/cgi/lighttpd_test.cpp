// The CGI programs behind lighttpd on loopback, as the run command serves
// them: HTTP Basic authentication from the board's password file, and
// systemset's datagrams for a form posted through the server. Runs in the
// test's own network namespace.
#include <gtest/gtest.h>

#include <crypt.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/net_ns.h"
#include "tests/support/temp_board_root.h"
#include "tests/web/cgi/cgi_support.h"
#include "tests/web/cgi/system_form_model.h"
#include "tests/web/cgi/web_server_support.h"

namespace {

class WebServer : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(enter_own_net_ns()) << "needs root for a network namespace";
        root_ = new TempBoardRoot();
        // The board root of the run command, with its development password file.
        ASSERT_EQ(proc_run({"bash", source_dir() + "/scripts/make_board_root.sh", root_->path()}), 0);
        root_->write("/var/config", std::string(484, '\0'));
        setenv("CGI_TEST_SLEEP_MS", "0", 1);
        ASSERT_TRUE(server_.start(root_->path())) << root_->read("/run/lighttpd.log");
    }
    static void TearDownTestSuite()
    {
        server_.stop();
        delete root_;
        root_ = nullptr;
    }

    static Reply curl(const std::string& program, std::vector<std::string> args)
    {
        return server_.curl(program, std::move(args));
    }

    static TempBoardRoot* root_;
    static WebServerRun server_;
};

TempBoardRoot* WebServer::root_ = nullptr;
WebServerRun WebServer::server_;

}  // namespace

TEST_F(WebServer, DevelopmentPasswordFileIsDesCrypt)
{
    // "admin:" and the 13-character DES-crypt hash of the password admin, salt first.
    const std::string line = root_->read("/opt/smp86xx/usr/etc/boa/www.passwd");
    ASSERT_EQ(line.size(), 6u + 13u + 1u);
    ASSERT_EQ(line.substr(0, 6), "admin:");
    const std::string hash = line.substr(6, 13);
    EXPECT_EQ(crypt("admin", hash.c_str()), hash);
    EXPECT_EQ(root_->read("/etc/boa/www.passwd"), line) << "/etc/boa is the same folder";
}

TEST_F(WebServer, BasicAuthentication)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"no credentials", {}, "401"},
        {"wrong password", {"-u", "admin:admin1"}, "401"},
        {"wrong user", {"-u", "root:admin"}, "401"},
        {"right password", {"-u", "admin:admin"}, "200"},
    };
    for (const Case& c : cases) {
        Reply r = curl("systemget", c.args);
        EXPECT_EQ(r.code, c.code) << c.what;
        if (r.code == "200") {
            EXPECT_EQ(r.body.rfind("{\"success\":\"true\",\"name\":\"\"", 0), 0u) << r.body;
        }
    }
}

TEST_F(WebServer, SystemSetPostedThroughTheServer)
{
    DatagramSink sink;
    ASSERT_TRUE(sink.bound());
    Reply r = curl("systemset", {"-u", "admin:admin", "--data-raw", full_system_form()});
    EXPECT_EQ(r.code, "200");
    EXPECT_EQ(r.body, "{\"success\":\"true\"}");
    std::vector<std::string> got = sink.drain();
    std::vector<std::string> want = full_form_datagrams();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(hex_of(got[i]), hex_of(want[i])) << "datagram " << i;
}
