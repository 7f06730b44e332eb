#include "http_open_api/product/common_module/utils/mask.h"

#include <strings.h>

namespace util {

namespace {

bool secret_name(const std::string& name)
{
    return strcasecmp(name.c_str(), "password") == 0 || strcasecmp(name.c_str(), "signPass") == 0;
}

}  // namespace

nlohmann::json MaskSecrets(const nlohmann::json& v)
{
    if (v.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            out[it.key()] = secret_name(it.key()) ? nlohmann::json("******") : MaskSecrets(it.value());
        return out;
    }
    if (v.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& e : v) out.push_back(MaskSecrets(e));
        return out;
    }
    return v;
}

}  // namespace util
