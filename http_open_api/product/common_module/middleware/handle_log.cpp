/*
 * Logs a request's path, then its "data" with secrets masked or the reason the body could not be
 * read. A bad body only ends the logging; the context stays unanswered.
 */
#include "http_open_api/product/common_module/middleware/handle_log.h"

#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/json_bind.h"
#include "http_open_api/product/common_module/utils/mask.h"

namespace middleware {

void HandleLog(Context& ctx)
{
    logger::Info("request path: " + ctx.req.path);
    nlohmann::json doc;
    std::string err;
    if (!util::ParseJson(ctx.req.body, &doc, &err)) {
        logger::Info("request data err: " + err);
        return;
    }
    if (!doc.is_object() && !doc.is_null()) {
        logger::Info("request data err: request body is not a json object");
        return;
    }
    // For a null body FindMember gives nullptr, and the line reads "data:null".
    const nlohmann::json* data = util::FindMember(doc, "data");
    nlohmann::json shown = data ? util::MaskSecrets(*data) : nlohmann::json();
    // With the replace handler, invalid UTF-8 does not make dump throw.
    logger::Info("data:" + shown.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace middleware
