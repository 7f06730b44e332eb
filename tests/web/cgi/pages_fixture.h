// The settings pages' programs behind lighttpd with Basic authentication, in
// the test's own network namespace: one server per suite on a board root of
// the run command; each test starts from a board root without the pages'
// files.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/net_ns.h"
#include "tests/support/temp_board_root.h"
#include "tests/web/cgi/cgi_support.h"
#include "tests/web/cgi/web_server_support.h"

class PagesTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(enter_own_net_ns()) << "needs root for a network namespace";
        root_ = new TempBoardRoot();
        ASSERT_EQ(proc_run({"bash", source_dir() + "/scripts/make_board_root.sh", root_->path()}), 0);
        setenv("CGI_TEST_SLEEP_MS", "0", 1);
        ASSERT_TRUE(server_.start(root_->path())) << root_->read("/run/lighttpd.log");
    }
    static void TearDownTestSuite()
    {
        server_.stop();
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override
    {
        const char* const files[] = {
            "/opt/smp86xx/sysAdvCfg",   "/opt/smp86xx/config/rf32ChannelLinkJson", "/opt/smp86xx/rfLinkJson",
            "/opt/smp86xx/thirdReccfg", "/opt/smp86xx/config/thirdAudCfg",         "/opt/smp86xx/config/micParaJsonCfg",
            "/opt/smp86xx/netcfg",      "/opt/smp86xx/config/netAdvJsoncfg",       "/opt/smp86xx/config/envParaCfg",
            "/opt/smp86xx/vlancfg",
        };
        for (const char* f : files) unlink(root_->at(f).c_str());
    }

   public:
    // A request with the form in the body (empty: none), as the admin.
    static Reply post(const std::string& program, const std::string& form)
    {
        return server_.curl(program, {"-u", "admin:admin", "--data-raw", form});
    }
    static Reply get(const std::string& program) { return server_.curl(program, {"-u", "admin:admin"}); }
    static bool exists(const std::string& abs) { return access(root_->at(abs).c_str(), F_OK) == 0; }

    static TempBoardRoot* root_;
    static WebServerRun server_;
};

inline TempBoardRoot* PagesTest::root_ = nullptr;
inline WebServerRun PagesTest::server_;

inline const std::string kOk = "{\"success\":\"true\"}";
inline const std::string kFailed = "{\"success\":\"false\"}";

// The data reply's opening.
inline const std::string kDataOpening = "{ \"success\" : \"true\", ";
