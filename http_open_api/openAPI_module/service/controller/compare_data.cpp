/*
 * Finds changed members in two passes: old names looked up in the new map, then new names absent
 * from the old one. No name can qualify in both passes.
 */
#include "http_open_api/openAPI_module/service/controller/compare_data.h"

namespace controller {

std::vector<std::string> compareData(const std::map<std::string, std::string>& oldData,
                                     const std::map<std::string, std::string>& newData)
{
    std::vector<std::string> changed;
    for (const auto& o : oldData) {
        auto n = newData.find(o.first);
        if (n == newData.end() || n->second != o.second) changed.push_back(o.first);
    }
    for (const auto& n : newData)
        if (!oldData.count(n.first)) changed.push_back(n.first);
    return changed;
}

}  // namespace controller
