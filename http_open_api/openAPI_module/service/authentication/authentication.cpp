/*
 * Sets up and tears down the one login service object of the process. Initialize empties the
 * session table, loads the two login secrets and only then registers the object with the manager,
 * so whoever obtains it there gets a prepared service. Session table and secrets are both read and
 * written under dataMutex.
 */
#include "http_open_api/openAPI_module/service/authentication/authentication.h"

#include <cstdio>

#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "platform/sys/sys.h"

namespace authentication {

namespace {

Service gService;

// Reads one secret; a missing or empty one is reported once.
std::string read_secret(const char* name)
{
    std::string value;
    if (secret_get(name, &value) != 0 || value.empty()) {
        printf("Error:  secret %s is missing, its kind of open-API login is refused\n", name);
        logger::Error(std::string("secret ") + name + " is missing");
        // An empty string is the one sign of a missing secret that the login code tests for, so a
        // failed read must not leave partial text behind.
        value.clear();
    }
    return value;
}

}  // namespace

// The list has kMaxSessions entries at all times: a free slot appears as an empty string, and an
// entry's index is its slot number.
std::vector<std::string> Service::GetActiveToken()
{
    std::lock_guard<std::mutex> lock(dataMutex);
    return std::vector<std::string>(activeToken, activeToken + kMaxSessions);
}

void Service::SetDevPasswd(const std::string& passwd)
{
    std::lock_guard<std::mutex> lock(dataMutex);
    devPasswd = passwd;
}

void Service::LoadSecrets()
{
    // Both reads, with their error lines, happen before the lock is taken, so logins wait only for
    // the two assignments.
    std::string salt = read_secret("openapi_account_salt");
    std::string prefix = read_secret("openapi_sign_prefix");
    std::lock_guard<std::mutex> lock(dataMutex);
    accountSalt = salt;
    signPrefix = prefix;
}

void Service::EndSessions()
{
    std::lock_guard<std::mutex> lock(dataMutex);
    activeUserNum = 0;
    for (int i = 0; i < kMaxSessions; i++) {
        activeUser[i].clear();
        activeClientIp[i].clear();
        activeToken[i].clear();
    }
}

Service& TheService()
{
    return gService;
}

void Initialize()
{
    logger::Info("Initialize for authentication service");
    gService.EndSessions();
    gService.LoadSecrets();
    manager::RegisterSrvAuthentication(&gService);
}

void Finalize()
{
    gService.EndSessions();
}

}  // namespace authentication
