// One request on its way through the handler chain.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "http_open_api/product/common_module/utils/jwt_hs256.h"

struct Context {
    Context(const httplib::Request& r, httplib::Response& s) : req(r), res(s) {}

    const httplib::Request& req;
    httplib::Response& res;
    // The verified token ("jwt"), when the token check passed with one.
    std::optional<util::Jwt> jwt;
    // Set once an answer is written: no further handler runs.
    bool answered = false;

    // The request path without the "/openapi" prefix.
    std::string ApiPath() const { return req.path.size() > 8 ? req.path.substr(8) : std::string(); }

    // The envelope with the table's message of code.
    void Reply(int64_t code, const nlohmann::ordered_json* data = nullptr, int http = 200);
    // An envelope made before.
    void ReplyAnswer(const std::string& text, int http = 200);
    // The envelope with a message of its own.
    void ReplyText(int64_t code, const std::string& message, int http = 200);
};
