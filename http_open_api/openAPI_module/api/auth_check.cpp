/*
 * Decides whether a request carries a valid session, in two links of the handler chain. CheckToken
 * verifies the bearer token and leaves the decoded result in ctx.jwt. AuthToken depends on that
 * result, so it has to run later: it encodes the token again and looks for the text among the
 * active tokens. Both let the paths in types::NoAuthApis through and share one memo per thread.
 */
#include <ctime>

#include "http_open_api/openAPI_module/api/api.h"
#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/same_text.h"
#include "http_open_api/product/common_module/utils/signing_key.h"
#include "http_open_api/product/common_module/utils/types.h"

namespace api {

namespace {

// The last token a serving thread checked: verifying and encoding it again
// depend only on the token, the key and the second, so a client's requests
// within one second share the work.
struct TokenMemo {
    std::string token, key;
    // Starts at a value no ordinary clock reading equals, so a thread's first token is verified
    // instead of matched against the empty memo.
    time_t now = -1;
    bool ok = false;
    util::Jwt jwt;
    std::string again;  // JwtEncode of jwt, once asked for
};
thread_local TokenMemo tMemo;

bool exempt(const Context& ctx)
{
    std::string path = ctx.ApiPath();
    for (const auto& p : types::NoAuthApis)
        if (path == p) return true;
    return false;
}

}  // namespace

void CheckToken(Context& ctx)
{
    if (ctx.req.method == "OPTIONS") return;
    bool ok = false;
    if (ctx.req.has_header("Authorization")) {
        std::string token, err;
        if (util::ParseBearer(ctx.req.get_header_value("Authorization"), &token, &err)) {
            TokenMemo& m = tMemo;
            const std::string& key = util::SigningKey();
            time_t now = time(nullptr);
            // Comparing the second as well keeps a time-dependent verdict from outliving it.
            // Failed verdicts are remembered too.
            if (m.now != now || m.token != token || m.key != key) {
                m.token = token;
                m.key = key;
                m.now = now;
                m.jwt = util::Jwt();
                // The encoded text belongs to the previous token; kept, it would make AuthToken
                // compare the wrong session.
                m.again.clear();
                m.ok = util::JwtVerify(token, key, now, &m.jwt, &err);
            }
            if (m.ok) {
                ctx.jwt = m.jwt;
                ok = true;
            }
        }
    }
    if (ok || exempt(ctx)) return;
    logger::Info("JWT validation fail");
    ctx.Reply(10004);
}

void AuthToken(Context& ctx)
{
    if (exempt(ctx)) return;
    if (!ctx.jwt) {
        ctx.ReplyText(-3, "Token 非法", 401);
        return;
    }
    TokenMemo& m = tMemo;
    const std::string& key = util::SigningKey();
    // The memo's encoding counts only when its token content equals this request's; otherwise the
    // token is encoded directly and the memo stays untouched.
    bool same = m.ok && m.key == key && m.jwt.header == ctx.jwt->header && m.jwt.claims == ctx.jwt->claims;
    if (same && m.again.empty()) m.again = util::JwtEncode(m.jwt, key);
    std::string again = same ? m.again : util::JwtEncode(*ctx.jwt, key);
    manager::IAuthentication* auth = manager::GetSrvAuthentication();
    if (auth) {
        for (const auto& active : auth->GetActiveToken())
            if (!active.empty() && util::SameText(again, active)) return;
    }
    ctx.ReplyText(-3, "Token 非法", 401);
}

}  // namespace api
