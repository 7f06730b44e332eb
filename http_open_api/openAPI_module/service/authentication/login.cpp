/*
 * Checks logins, issues session tokens and keeps the session table. Login picks one of two checks
 * by whether a timestamp and an id came with the request; each check compares an MD5 digest with
 * data fetched from the controller. Only after a check returns 0 is a token generated and a slot
 * filled. The three arrays share one index per session, and activeUserNum counts the used slots,
 * so they must change together under dataMutex.
 */
#include <openssl/rand.h>

#include <cstdio>
#include <ctime>

#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/openAPI_module/service/authentication/authentication.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/jwt_hs256.h"
#include "http_open_api/product/common_module/utils/md5_string.h"
#include "http_open_api/product/common_module/utils/same_text.h"
#include "http_open_api/product/common_module/utils/signing_key.h"

namespace authentication {

namespace {

// Ten years of 365 days, 315360000 seconds: a token issued at 1700000000 expires at 2015360000.
constexpr int64_t kTokenLifeS = 3650LL * 86400;
constexpr size_t kSessionIdBytes = 16;

// 16 random bytes in hex: every session's token is its own, even for one
// user logged in twice within a second. Empty when no random bytes came.
std::string new_session_id()
{
    unsigned char id[kSessionIdBytes];
    if (RAND_bytes(id, sizeof id) != 1) return std::string();
    // Two digits per byte plus the terminator that snprintf writes each time; the next pair
    // overwrites it, and the last one is left out of the returned string.
    char hex[2 * kSessionIdBytes + 1];
    for (size_t i = 0; i < kSessionIdBytes; i++) snprintf(hex + 2 * i, 3, "%02x", id[i]);
    return std::string(hex, 2 * kSessionIdBytes);
}

}  // namespace

std::string generateToken(const std::string& user, time_t now)
{
    const std::string jti = new_session_id();
    // A token without its random part could equal another one of the same user and second, so none
    // is issued; Login turns the empty string into code 500.
    if (jti.empty()) return std::string();
    util::Jwt t;
    t.header = {{"alg", "HS256"}, {"typ", "JWT"}};
    t.claims = {{"exp", static_cast<int64_t>(now) + kTokenLifeS},
                {"iat", static_cast<int64_t>(now)},
                {"jti", jti},
                {"user", user}};
    return util::JwtEncode(t, util::SigningKey());
}

// Runs with dataMutex held. That mutex is not recursive, so the controller called here must not
// call back into a method of this service that locks it. Without a controller the account stays
// empty and the answer is 10003.
int64_t Service::accountLogin(const std::string& user, const std::string& password)
{
    manager::IController* ctrl = manager::GetSrvController();
    manager::OpenApiAccountInfo account;
    if (ctrl) account = ctrl->GetOpenApiAccountInfo();
    if (account.DeviceId.empty() || account.Account.empty()) {
        logger::Warn("open api account not authorized, can't login for new user");
        return 10003;
    }
    if (user != account.Account) {
        logger::Error("authentication Login, un-except user name");
        return -4;
    }
    // Only sign type 0 goes on to the digest check; another type gets the same code as a wrong
    // password.
    if (account.SignType != 0) {
        logger::Error("authentication Login, the password is not matched");
        return -4;
    }
    if (accountSalt.empty()) {
        logger::Error("authentication Login, no account salt");
        return 500;
    }
    // A device id shorter than its two-character type code digests as empty.
    std::string serial = account.DeviceId.size() > 2 ? account.DeviceId.substr(2) : std::string();
    // For device id "AB1234" and password "pw" the digest covers "1234pw" followed by the salt.
    // SignPass must have been built in the same order.
    std::string digest = util::GetMd5String(serial + password + accountSalt);
    if (!util::SameText(digest, account.SignPass)) {
        logger::Error("authentication Login, the password is not matched");
        return -4;
    }
    return 0;
}

// Here the password argument carries the caller's signature, and the user name plays no part. Like
// accountLogin, this expects dataMutex to be held.
int64_t Service::signatureLogin(const std::string& password, const std::string& ts, const std::string& id)
{
    manager::IController* ctrl = manager::GetSrvController();
    manager::BaseInfoResponse base;
    if (ctrl) ctrl->GetDevBaseInfo(&base);
    // Without the device id the prefix alone would make a valid signature.
    if (base.Id.empty()) {
        logger::Warn("inside login not authorized, the device id is not known yet");
        return 10003;
    }
    if (signPrefix.empty()) {
        logger::Error("inside Login, no signature prefix");
        return 500;
    }
    // The order is part of the contract with the caller: prefix, device id, request id, timestamp.
    // Swapping two of them would make existing signatures fail.
    std::string digest = util::GetMd5String(signPrefix + base.Id + id + ts);
    if (!util::SameText(digest, password)) {
        logger::Error("inside Login, the password is not matched");
        return -4;
    }
    return 0;
}

int64_t Service::Login(const std::string& clientIp, const std::string& user, const std::string& password,
                       const std::string& ts, const std::string& id, std::string* token)
{
    logger::Info("enter to authentication Login");
    std::lock_guard<std::mutex> lock(dataMutex);
    token->clear();
    if (activeUserNum >= kMaxSessions) {
        logger::Error("authentication Login, Login limit exceeded, can't login for new user");
        for (int i = 0; i < kMaxSessions; i++)
            logger::Info("index:" + std::to_string(i) + ", client ip:" + activeClientIp[i]);
        return -1;
    }
    int64_t code;
    // Neither value means an account login, both mean a signature login. A request with just one
    // of them fits neither kind and gets 10003.
    if (ts.empty() && id.empty()) {
        code = accountLogin(user, password);
    } else if (!ts.empty() && !id.empty()) {
        code = signatureLogin(password, ts, id);
    } else {
        logger::Warn("inside login not authorized, can't login for new user");
        code = 10003;
    }
    if (code != 0) return code;

    // Issued before a slot is chosen, so a failure here leaves the table and the count as they
    // were.
    std::string issued = generateToken(user, time(nullptr));
    if (issued.empty()) {
        logger::Error("authentication Login, no random bytes for the session");
        return 500;
    }
    // A client address that already has a session reuses its slot: the old token is replaced and
    // the count stays the same.
    int slot = -1;
    for (int i = 0; i < kMaxSessions && slot < 0; i++)
        if (!activeClientIp[i].empty() && activeClientIp[i] == clientIp) slot = i;
    if (slot < 0) {
        // A slot is free only if address and token are both empty, so a session stored under an
        // empty address still keeps its place.
        for (int i = 0; i < kMaxSessions && slot < 0; i++)
            if (activeClientIp[i].empty() && activeToken[i].empty()) slot = i;
        if (slot < 0) return -1;
        activeUserNum++;
    }
    activeUser[slot] = user;
    activeClientIp[slot] = clientIp;
    activeToken[slot] = issued;
    logger::Info("authentication Login success, user:" + user + ", client ip:" + clientIp);
    *token = issued;
    return 0;
}

// Ends the session held by the client address. Login keeps at most one slot per non-empty address,
// so the search can stop at the first match. Clearing the three fields and lowering the count
// belong together, or the login limit would drift from the table.
int64_t Service::Logout(const std::string& clientIp, const std::string& user)
{
    logger::Info("enter to authentication Logout");
    std::lock_guard<std::mutex> lock(dataMutex);
    std::string slots;
    for (int i = 0; i < kMaxSessions; i++) slots += (i ? "," : "") + activeClientIp[i];
    logger::Info("client ip:" + clientIp + ", active client ip:[" + slots + "]");
    bool known = false;
    for (int i = 0; i < kMaxSessions && !user.empty(); i++)
        if (activeUser[i] == user) known = true;
    if (known && !clientIp.empty()) {
        for (int i = 0; i < kMaxSessions; i++) {
            if (activeClientIp[i] != clientIp) continue;
            activeUser[i].clear();
            activeClientIp[i].clear();
            activeToken[i].clear();
            activeUserNum--;
            logger::Info("authentication Logout success");
            return 0;
        }
    }
    logger::Info("authentication Logout, un-except username or token");
    return -3;
}

}  // namespace authentication
