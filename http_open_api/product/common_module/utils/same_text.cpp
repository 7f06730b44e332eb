#include "http_open_api/product/common_module/utils/same_text.h"

#include <openssl/crypto.h>

namespace util {

bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace util
