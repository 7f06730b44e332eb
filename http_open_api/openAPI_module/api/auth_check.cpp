#include <ctime>

#include "http_open_api/openAPI_module/api/api.h"
#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/same_text.h"
#include "http_open_api/product/common_module/utils/signing_key.h"
#include "http_open_api/product/common_module/utils/types.h"

namespace api {

namespace {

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
        util::Jwt jwt;
        if (util::ParseBearer(ctx.req.get_header_value("Authorization"), &token, &err) &&
            util::JwtVerify(token, util::SigningKey(), time(nullptr), &jwt, &err)) {
            ctx.jwt = std::move(jwt);
            ok = true;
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
    std::string again = util::JwtEncode(*ctx.jwt, util::SigningKey());
    manager::IAuthentication* auth = manager::GetSrvAuthentication();
    if (auth) {
        for (const auto& active : auth->GetActiveToken())
            if (!active.empty() && util::SameText(again, active)) return;
    }
    ctx.ReplyText(-3, "Token 非法", 401);
}

}  // namespace api
