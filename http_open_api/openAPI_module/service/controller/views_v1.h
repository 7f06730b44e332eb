// The V1 status and configuration views, built from copies of the caches for
// a list of member keys ("all" fills every member and ends the walk; unknown
// keys are ignored). Members are always written in the view's own order.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http_open_api/openAPI_module/service/controller/cache_config.h"
#include "http_open_api/openAPI_module/service/controller/status_cache.h"

namespace controller {

// The member keys of each view, in the view's order.
extern const std::vector<std::string> kV1StatusKeys;
extern const std::vector<std::string> kV1ConfigKeys;

// The members of all that keys fill.
std::set<std::string> FilledKeys(const std::vector<std::string>& all, const std::vector<std::string>& keys);

nlohmann::ordered_json V1StatusView(const systemStatus& s, const std::vector<std::string>& keys);
nlohmann::ordered_json V1ConfigView(const DevConfig& c, const std::vector<std::string>& keys);

// The members of view named by keys as compact JSON texts; an absent member
// is "null" (the form the change detection compares).
std::map<std::string, std::string> ViewTexts(const nlohmann::ordered_json& view, const std::vector<std::string>& keys);

}  // namespace controller
