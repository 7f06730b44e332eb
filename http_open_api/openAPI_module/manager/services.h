// The two services as the API layer sees them. Operations are added here as
// the routes that call them are built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace manager {

using ServiceID = int;
constexpr ServiceID kAuthentication = 0;
constexpr ServiceID kController = 1;

class IAuthentication {
   public:
    virtual ~IAuthentication() = default;
    // The ten token texts of the session table.
    virtual std::vector<std::string> GetActiveToken() = 0;
};

class IController {
   public:
    virtual ~IController() = default;
    // The legacy status view and its result code.
    virtual int64_t GetStatus(nlohmann::ordered_json* view) = 0;
    // The V1 status and configuration views for a list of member keys.
    virtual int64_t GetV1Status(const std::vector<std::string>& keys, nlohmann::ordered_json* view) = 0;
    virtual int64_t GetV1Config(const std::vector<std::string>& keys, nlohmann::ordered_json* view) = 0;
};

}  // namespace manager
