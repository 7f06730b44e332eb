#include "http_open_api/product/common_module/utils/jwt_hs256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <strings.h>

#include <cstring>

#include "http_open_api/product/common_module/utils/json_bind.h"

namespace util {

namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string hmac_sha256(const std::string& key, const std::string& data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), mac, &len);
    return std::string(reinterpret_cast<char*>(mac), len);
}

bool fail(std::string* err, const char* text)
{
    if (err) *err = text;
    return false;
}

// A time claim: absent passes; present it must be a number and fit.
bool time_claim(const nlohmann::json& claims, const char* name, bool (*ok)(double, double), double now)
{
    auto it = claims.find(name);
    if (it == claims.end()) return true;
    if (!it->is_number()) return false;
    return ok(it->get<double>(), now);
}

}  // namespace

std::string Base64UrlEncode(const std::string& bytes)
{
    std::string out;
    size_t i = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    if (i + 1 == bytes.size()) {
        uint32_t v = b[i] << 16;
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        uint32_t v = (b[i] << 16) | (b[i + 1] << 8);
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
    }
    return out;
}

bool Base64UrlDecode(const std::string& text, std::string* bytes)
{
    bytes->clear();
    if (text.size() % 4 == 1) return false;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const char* p = c ? strchr(kB64, c) : nullptr;
        if (!p) return false;
        acc = (acc << 6) | static_cast<uint32_t>(p - kB64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes->push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    // Leftover bits must be zero (canonical form).
    return (acc & ((1u << bits) - 1)) == 0;
}

std::string JwtEncode(const Jwt& token, const std::string& key)
{
    std::string signing = Base64UrlEncode(token.header.dump()) + "." + Base64UrlEncode(token.claims.dump());
    return signing + "." + Base64UrlEncode(hmac_sha256(key, signing));
}

bool ParseBearer(const std::string& header, std::string* token, std::string* err)
{
    static const char kFormat[] = "Authorization header format must be Bearer {token}";
    size_t sp = header.find(' ');
    if (sp == std::string::npos || header.find(' ', sp + 1) != std::string::npos) return fail(err, kFormat);
    std::string scheme = header.substr(0, sp);
    if (strcasecmp(scheme.c_str(), "bearer") != 0) return fail(err, kFormat);
    *token = header.substr(sp + 1);
    if (token->empty()) return fail(err, kFormat);
    return true;
}

bool JwtVerify(const std::string& compact, const std::string& key, time_t now, Jwt* out, std::string* err)
{
    size_t d1 = compact.find('.');
    size_t d2 = d1 == std::string::npos ? d1 : compact.find('.', d1 + 1);
    if (d2 == std::string::npos || compact.find('.', d2 + 1) != std::string::npos)
        return fail(err, "token contains an invalid number of segments");
    std::string h, c, sig;
    if (!Base64UrlDecode(compact.substr(0, d1), &h) || !Base64UrlDecode(compact.substr(d1 + 1, d2 - d1 - 1), &c) ||
        !Base64UrlDecode(compact.substr(d2 + 1), &sig))
        return fail(err, "token is malformed");
    Jwt t;
    if (!ParseJson(h, &t.header) || !ParseJson(c, &t.claims) || !t.header.is_object() || !t.claims.is_object())
        return fail(err, "token is malformed");
    auto alg = t.header.find("alg");
    if (alg == t.header.end() || !alg->is_string() || *alg != "HS256") return fail(err, "signing method invalid");
    std::string mac = hmac_sha256(key, compact.substr(0, d2));
    if (sig.size() != mac.size() || CRYPTO_memcmp(sig.data(), mac.data(), mac.size()) != 0)
        return fail(err, "signature is invalid");
    double n = static_cast<double>(now);
    if (!time_claim(
            t.claims, "exp", [](double v, double at) { return at <= v; }, n))
        return fail(err, "token is expired");
    if (!time_claim(
            t.claims, "iat", [](double v, double at) { return at >= v; }, n))
        return fail(err, "token used before issued");
    if (!time_claim(
            t.claims, "nbf", [](double v, double at) { return at >= v; }, n))
        return fail(err, "token is not valid yet");
    *out = std::move(t);
    return true;
}

}  // namespace util
