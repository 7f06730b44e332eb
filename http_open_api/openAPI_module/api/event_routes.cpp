/*
 * Turns a subscribe or unsubscribe request into one call of the operation passed in, with the
 * client's address, and answers the code it returns. An empty operation answers -1; registering
 * also answers -4, without calling it, when the body does not decode.
 */
#include "http_open_api/openAPI_module/api/event_routes.h"

#include "http_open_api/openAPI_module/api/request_texts.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/client_ip.h"

namespace api {

void RegisterHandler(Context& ctx, const char* logName, const RegisterOp& op)
{
    logger::Info(std::string("enter to ") + logName);
    std::optional<std::string> url;
    if (!DecodeTexts(ctx, {{"url", &url}})) {
        ctx.Reply(-4);
        return;
    }
    logger::Info(std::string(logName) + " data：" + nlohmann::json({{"url", TextOf(url)}}).dump());
    std::string stored;
    // An absent url reaches op as "", so op decides whether that is acceptable.
    int64_t code = op ? op(util::ClientIP(ctx.req), TextOf(url), &stored) : -1;
    if (code != 0) {
        ctx.Reply(code);
    } else {
        nlohmann::ordered_json data = nlohmann::ordered_json::object();
        // When op succeeds without storing a URL, the answer carries an empty object.
        if (!stored.empty()) data["url"] = stored;
        ctx.Reply(code, &data);
    }
    logger::Info(std::string("exit from ") + logName);
}

void UnRegisterHandler(Context& ctx, const char* logName, const UnRegisterOp& op)
{
    logger::Info(std::string("enter to ") + logName);
    ctx.Reply(op ? op(util::ClientIP(ctx.req)) : -1);
    logger::Info(std::string("exit from ") + logName);
}

}  // namespace api
