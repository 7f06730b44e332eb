// The authentication service against a fake controller that reports a
// chosen account and base information, with a secrets file of fixture values.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/openAPI_module/service/authentication/authentication.h"
#include "platform/sys/sys.h"
#include "tests/http_open_api/support/null_services.h"

namespace authtest {

// Device "KV12345678", account salt "fixture-salt", signature prefix "KVPFX".
constexpr char kDeviceId[] = "KV12345678";
constexpr char kAccount[] = "teacher";
constexpr char kPassword[] = "s3cr3t-pass";
// md5("12345678" "s3cr3t-pass" "fixture-salt")
constexpr char kSignPass[] = "56346abbd2e2f323041e0daa69b3dd52";
// md5("KVPFX" "KV12345678" "client-7" "1700000000")
constexpr char kSignature[] = "7360574a3dc9d7a89f7de1ae9f102eac";

// Both overrides answer from plain members, so a test changes what the device reports by assigning
// account or base between two logins.
struct FakeController : testsupport::NullController {
    manager::OpenApiAccountInfo account;
    manager::BaseInfoResponse base;
    manager::OpenApiAccountInfo GetOpenApiAccountInfo() override { return account; }
    int64_t GetDevBaseInfo(manager::BaseInfoResponse* info) override
    {
        *info = base;
        return 0;
    }
};

class AuthFixture : public ::testing::Test {
   protected:
    // The order matters: the secrets file and BOARD_ROOT must be in place before LoadSecrets reads
    // them, and ctrl_ must be registered before the first login needs it.
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X, so this has to be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/oapi_auth_XXXXXX";
        root_ = mkdtemp(tmpl);
        std::string cfg = root_ + "/opt/smp86xx/config";
        std::string cmd = "mkdir -p " + cfg;
        ASSERT_EQ(system(cmd.c_str()), 0);
        WriteSecrets("openapi_account_salt=fixture-salt\nopenapi_sign_prefix=KVPFX\n");
        setenv("BOARD_ROOT", root_.c_str(), 1);
        manager::ClearServices();
        manager::RegisterSrvController(&ctrl_);
        // The last member is the digest kind; kSignPass is accepted under kind 0 and refused under
        // 1.
        ctrl_.account = {kDeviceId, kAccount, kSignPass, 0};
        ctrl_.base.Id = kDeviceId;
        svc_ = std::make_unique<authentication::Service>();
        LoadSecrets();
    }
    void TearDown() override
    {
        manager::ClearServices();
        std::string cmd = "rm -rf " + root_;
        ASSERT_EQ(system(cmd.c_str()), 0);
        // Runs after the removal, so the reload no longer finds this test's file.
        secret_reload();
    }
    // Replaces the whole file, so a key left out of text is gone afterwards. The temporary stream
    // is closed before chmod runs. Nothing changes for svc_ until LoadSecrets is called.
    void WriteSecrets(const std::string& text)
    {
        std::string path = root_ + "/opt/smp86xx/config/secrets";
        std::ofstream(path) << text;
        chmod(path.c_str(), 0600);
    }
    void LoadSecrets()
    {
        secret_reload();
        svc_->LoadSecrets();
    }
    // An account login from ip; the code, the token in *token.
    int64_t AccountLogin(const std::string& ip, std::string* token = nullptr)
    {
        // A local takes the result, so callers may pass no token; a refusal still overwrites
        // *token.
        std::string t;
        int64_t code = svc_->Login(ip, kAccount, kPassword, "", "", &t);
        if (token) *token = t;
        return code;
    }

    std::string root_;
    FakeController ctrl_;
    std::unique_ptr<authentication::Service> svc_;
};

}  // namespace authtest
