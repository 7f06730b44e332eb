// The open-API service's Authorization and forwarded-address headers: the
// bearer word, the token's three base64url parts, its JSON, signature and
// time claims, and the client's address behind a local proxy.
// Input: one mode byte, then fields separated by '\n':
//   Authorization value, peer address, X-Forwarded-For, X-Real-Ip, and (mode
//   bit 0) a header and claims text that the target signs with the key, so
//   that the JSON and time checks are reached.
// Checks: a decoded base64url text encodes back to itself; a verified token
// encodes to a token that verifies; the client address is trimmed and is the
// peer's own unless the peer is on this host.
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "http_open_api/product/common_module/utils/client_ip.h"
#include "http_open_api/product/common_module/utils/jwt_hs256.h"

namespace {

const std::string kKey = "0123456789abcde";
constexpr time_t kNow = 1718592963;

std::vector<std::string> fields(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string> out(count);
    size_t i = 0;
    for (size_t k = 0; k < size; ++k) {
        if (data[k] == '\n' && i + 1 < count) {
            ++i;
            continue;
        }
        out[i].push_back(static_cast<char>(data[k]));
    }
    return out;
}

std::string hmac_sha256(const std::string& text)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), kKey.data(), static_cast<int>(kKey.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), mac, &len);
    return std::string(reinterpret_cast<char*>(mac), len);
}

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void check_base64(const std::string& text)
{
    std::string bytes;
    if (util::Base64UrlDecode(text, &bytes) && util::Base64UrlEncode(bytes) != text) __builtin_trap();
}

void check_token(const std::string& compact)
{
    util::Jwt jwt;
    std::string err;
    if (!util::JwtVerify(compact, kKey, kNow, &jwt, &err)) {
        if (err.empty()) __builtin_trap();
        return;
    }
    if (!jwt.header.is_object() || !jwt.claims.is_object()) __builtin_trap();
    // What the service compares with the active tokens.
    const std::string again = util::JwtEncode(jwt, kKey);
    util::Jwt back;
    if (!util::JwtVerify(again, kKey, kNow, &back, &err)) __builtin_trap();
    if (back.header != jwt.header || back.claims != jwt.claims) __builtin_trap();
}

void check_client_ip(const std::string& peer, const std::string& fwd, const std::string& real)
{
    httplib::Request req;
    req.remote_addr = peer;
    if (!fwd.empty()) req.set_header("X-Forwarded-For", fwd);
    if (!real.empty()) req.set_header("X-Real-Ip", real);
    const std::string ip = util::ClientIP(req);
    if (!ip.empty() && (blank(ip.front()) || blank(ip.back()))) __builtin_trap();
    // Only a peer on this host speaks for another address.
    const std::string p = trim(peer);
    const bool local = p.compare(0, 4, "127.") == 0 || p == "::1" || p.compare(0, 11, "::ffff:127.") == 0;
    if (!local && ip != p) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t mode = in.byte();
    const std::vector<std::string> f = fields(in.rest(), in.left(), 6);
    const std::string& authorization = f[0];

    check_base64(authorization);
    std::string token, err;
    if (util::ParseBearer(authorization, &token, &err)) {
        if (token.empty() || token.find(' ') != std::string::npos) __builtin_trap();
        check_base64(token);
        check_token(token);
    } else if (err.empty()) {
        __builtin_trap();
    }
    if ((mode & 0x01) != 0) {
        // A token signed with the key: the checks past the signature.
        const std::string signing = util::Base64UrlEncode(f[4]) + "." + util::Base64UrlEncode(f[5]);
        check_token(signing + "." + util::Base64UrlEncode(hmac_sha256(signing)));
    }
    check_client_ip(f[1], f[2], f[3]);
    return 0;
}
