/*
 * Writes the JSON answer of a request. Reply and ReplyText build the body text and hand it to
 * ReplyAnswer, which alone fills the response and marks the context answered.
 */
#include "http_open_api/product/common_module/middleware/context.h"

#include "http_open_api/product/common_module/utils/types.h"

namespace {

const char kJson[] = "application/json; charset=UTF-8";

}  // namespace

void Context::Reply(int64_t code, const nlohmann::ordered_json* data, int http)
{
    ReplyAnswer(types::ResponseOf(code, data), http);
}

void Context::ReplyAnswer(const std::string& text, int http)
{
    res.status = http;
    res.set_content(text, kJson);
    answered = true;
}

void Context::ReplyText(int64_t code, const std::string& message, int http)
{
    ReplyAnswer(types::ResponseData(code, message), http);
}
