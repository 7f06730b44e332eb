// The secrets file of arbitrary bytes, read by the program's reader: every
// name it knows comes back as one line's value, and a name is never empty.
// Input: the file's bytes.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/sys/sys.h"

namespace {

const char* const kPath = "/opt/smp86xx/config/secrets";
const char* const kNames[] = {"md5_salt",      "web_login_key",        "ai_token_key",        "mqtt_user",
                              "mqtt_password", "openapi_account_salt", "openapi_sign_prefix", ""};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_write_file(kPath, data, size);
    secret_reload();
    for (const char* name : kNames) {
        std::string value;
        if (secret_get(name, &value) != 0) continue;
        if (name[0] == 0) std::abort();
        if (value.find('\n') != std::string::npos) std::abort();
        // The line "name=value" is in the file.
        const std::string line = std::string(name) + "=" + value;
        if (std::string(reinterpret_cast<const char*>(data), size).find(line) == std::string::npos) std::abort();
    }
    return 0;
}
