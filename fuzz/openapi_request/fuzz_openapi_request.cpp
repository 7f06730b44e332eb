// An open-API request body of arbitrary bytes through the service's decoder,
// record binding, secret masking and the logged form: never a crash, and a
// masked value never shows a secret's text.
// Input: the body's bytes.
#include <string>

#include "fuzz/fuzz_support.h"
#include "http_open_api/product/common_module/utils/json_bind.h"
#include "http_open_api/product/common_module/utils/mask.h"
#include "http_open_api/product/common_module/utils/types.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    nlohmann::json d;
    if (util::DecodeRequestData(body, &d) != 0) return 0;
    if (!d.is_object()) __builtin_trap();
    std::optional<std::string> username, password;
    std::optional<int64_t> id;
    std::optional<uint8_t> mode;
    std::optional<std::vector<int>> list;
    util::JsonBinder b(d);
    b.Opt("username", &username).Opt("password", &password).Opt("id", &id).Opt("mode", &mode).Opt("list", &list);
    nlohmann::json masked = util::MaskSecrets(d);
    const nlohmann::json* pw = util::FindMember(masked, "password");
    if (pw && !pw->is_null() && *pw != "******") __builtin_trap();
    std::string shown = masked.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    nlohmann::ordered_json echo = nlohmann::ordered_json::parse(shown);
    std::string env = types::ResponseOf(0, &echo);
    if (env.find_first_of("<>&") != std::string::npos) __builtin_trap();
    return 0;
}
