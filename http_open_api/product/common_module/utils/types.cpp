#include "http_open_api/product/common_module/utils/types.h"

namespace types {

const std::map<int64_t, ErrorMessage> ErrorMessages = {
    {0, {"操作成功", ""}},          {-1, {"操作失败", ""}},
    {-3, {"Token非法", ""}},        {-4, {"参数错误", ""}},
    {-5, {"用户信息获取失败", ""}}, {403, {"权限不足，禁止此操作", ""}},
    {500, {"内部错误", ""}},        {10002, {"用户名或密码错误", ""}},
    {10003, {"未授权的操作", ""}},  {10004, {"登录已过期，请重新登录", ""}},
    {10005, {"原密码错误", ""}},    {10006, {"新密码不能与原密码相同", ""}},
    {10007, {"用户不存在", ""}},    {10008, {"名称重复", ""}},
    {10009, {"网关配置错误", ""}},
};

const std::vector<std::string> NoAuthApis = {"/system/login", "/system/logout"};

std::string MessageOf(int64_t code)
{
    auto it = ErrorMessages.find(code);
    return it == ErrorMessages.end() ? std::string() : it->second.zh;
}

std::string HtmlSafeJson(const std::string& text)
{
    // These characters stand only inside texts of the compact form.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        // U+2028 and U+2029 end lines in some readers.
        if (c == '\xE2' && text.compare(i + 1, 2, "\x80\xA8") == 0) {
            out += "\\u2028";
            i += 2;
            continue;
        }
        if (c == '\xE2' && text.compare(i + 1, 2, "\x80\xA9") == 0) {
            out += "\\u2029";
            i += 2;
            continue;
        }
        switch (c) {
        case '<':
            out += "\\u003c";
            break;
        case '>':
            out += "\\u003e";
            break;
        case '&':
            out += "\\u0026";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string ResponseData(int64_t status, const std::string& message, const nlohmann::ordered_json* data)
{
    nlohmann::ordered_json env;
    env["status"] = status;
    if (!message.empty()) env["message"] = message;
    if (data && !data->is_null()) env["data"] = *data;
    return HtmlSafeJson(env.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string ResponseOf(int64_t status, const nlohmann::ordered_json* data)
{
    return ResponseData(status, MessageOf(status), data);
}

}  // namespace types
