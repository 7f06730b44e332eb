#include "http_open_api/product/common_module/utils/signing_key.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

namespace util {

const std::string& SigningKey()
{
    static const std::string key = [] {
        unsigned char k[15];
        if (RAND_bytes(k, sizeof k) != 1) {
            fprintf(stderr, "Error:  no random bytes for the token key\n");
            abort();
        }
        return std::string(reinterpret_cast<char*>(k), sizeof k);
    }();
    return key;
}

}  // namespace util
