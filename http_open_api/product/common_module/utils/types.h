// The request and response envelopes of the open API and its result codes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace types {

struct ErrorMessage {
    std::string zh;
    std::string en;
};

// Result code -> texts; fixed at load.
extern const std::map<int64_t, ErrorMessage> ErrorMessages;

// Paths without the "/openapi" prefix that need no session.
extern const std::vector<std::string> NoAuthApis;

// The Chinese text of code, or "" when the table lacks it.
std::string MessageOf(int64_t code);

// Compact JSON text with <, > and & (and U+2028, U+2029) inside texts
// written as \u escapes.
std::string HtmlSafeJson(const std::string& text);

// {"status":code,"message":...,"data":...} as compact JSON: "message" left
// out when empty, "data" when data is null; <, > and & inside texts written
// as \u003c, \u003e and \u0026.
std::string ResponseData(int64_t status, const std::string& message, const nlohmann::ordered_json* data = nullptr);
// The same with the table's message of the code.
std::string ResponseOf(int64_t status, const nlohmann::ordered_json* data = nullptr);

}  // namespace types
