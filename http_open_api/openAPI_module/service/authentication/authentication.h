// The authentication service: the session table and the legacy state
// subscriptions.
#pragma once

#include <mutex>
#include <string>

#include "http_open_api/openAPI_module/manager/services.h"
#include "http_open_api/product/common_module/utils/url_table.h"

namespace authentication {

constexpr int kMaxSessions = 10;

class Service : public manager::IAuthentication {
   public:
    std::vector<std::string> GetActiveEventUrl() override;
    std::vector<std::string> GetActiveToken() override;
    int64_t Login(const std::string& clientIp, const std::string& user, const std::string& password,
                  const std::string& ts, const std::string& id, std::string* token) override;
    int64_t Logout(const std::string& clientIp, const std::string& user) override;
    void SetDevPasswd(const std::string& passwd) override;
    int64_t StateEventRegister(const std::string& clientIp, const std::string& url, std::string* stored) override;
    int64_t StateEventUnRegister(const std::string& clientIp) override;

    // Reads the account salt and the signature prefix from the secrets file;
    // a missing one disables its kind of login (one "Error:  " line each).
    void LoadSecrets();
    // Ends every session; the subscriptions stay.
    void EndSessions();

   private:
    // Account login: the code (0 on success). Called with dataMutex held.
    int64_t accountLogin(const std::string& user, const std::string& password);
    // Signature login: the code (0 on success). Called with dataMutex held.
    int64_t signatureLogin(const std::string& password, const std::string& ts, const std::string& id);

    std::mutex dataMutex;
    int activeUserNum = 0;
    std::string activeUser[kMaxSessions];
    std::string activeClientIp[kMaxSessions];
    std::string activeToken[kMaxSessions];
    util::UrlTable eventUrls;
    std::string devPasswd;
    // Secrets of the two login kinds; empty while missing.
    std::string accountSalt;
    std::string signPrefix;
};

// The one service of the process.
Service& TheService();

// A session token for user: HS256 with the signing key, claims "exp" (now
// plus 3650 days), "iat" (now), "jti" (32 random hex digits, this session's
// own) and "user". Empty when no random bytes could be drawn.
std::string generateToken(const std::string& user, time_t now);

// Reads the secrets and registers the one service under its identifier.
void Initialize();
// Ends every session.
void Finalize();

}  // namespace authentication
