// JSON Web Tokens in compact form, signed and checked with HMAC-SHA256.
#pragma once

#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

namespace util {

struct Jwt {
    nlohmann::json header;
    nlohmann::json claims;
};

std::string Base64UrlEncode(const std::string& bytes);
bool Base64UrlDecode(const std::string& text, std::string* bytes);

// header.claims.signature, header and claims as compact JSON with sorted
// member names.
std::string JwtEncode(const Jwt& token, const std::string& key);

// The token of an "Authorization" header value: exactly two blank-separated
// words, the first "bearer" in any letter case. False with err otherwise.
bool ParseBearer(const std::string& header, std::string* token, std::string* err);

// Checks the signature (HS256 with key, header "alg" HS256) and the time
// claims "exp", "iat" and "nbf" against now. True with the token filled;
// false with err.
bool JwtVerify(const std::string& compact, const std::string& key, time_t now, Jwt* out, std::string* err);

}  // namespace util
