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

// The open-API account as the main program reported it (empty until then).
struct OpenApiAccountInfo {
    std::string DeviceId;
    std::string Account;
    std::string SignPass;
    int64_t SignType = 0;
};

// The base information of the device (texts empty before the first report).
struct BaseInfoResponse {
    std::string Id;
    std::string Version;
    std::string Platform;
    std::string DevType;
};

class IAuthentication {
   public:
    virtual ~IAuthentication() = default;
    // The legacy state URLs.
    virtual std::vector<std::string> GetActiveEventUrl() = 0;
    // The ten token texts of the session table.
    virtual std::vector<std::string> GetActiveToken() = 0;
    // The result code; the token on success.
    virtual int64_t Login(const std::string& clientIp, const std::string& user, const std::string& password,
                          const std::string& ts, const std::string& id, std::string* token) = 0;
    virtual int64_t Logout(const std::string& clientIp, const std::string& user) = 0;
    virtual void SetDevPasswd(const std::string& passwd) = 0;
    // The result code; the stored URL on success.
    virtual int64_t StateEventRegister(const std::string& clientIp, const std::string& url, std::string* stored) = 0;
    virtual int64_t StateEventUnRegister(const std::string& clientIp) = 0;
};

class IController {
   public:
    virtual ~IController() = default;
    // The base information and its result code.
    virtual int64_t GetDevBaseInfo(BaseInfoResponse* info) = 0;
    virtual OpenApiAccountInfo GetOpenApiAccountInfo() = 0;
    // The legacy status view and its result code.
    virtual int64_t GetStatus(nlohmann::ordered_json* view) = 0;
    // The V1 status and configuration views for a list of member keys.
    virtual int64_t GetV1Status(const std::vector<std::string>& keys, nlohmann::ordered_json* view) = 0;
    virtual int64_t GetV1Config(const std::vector<std::string>& keys, nlohmann::ordered_json* view) = 0;
    // URL lists of the event subscriptions.
    virtual std::vector<std::string> GetV1ConfigActiveEventUrl() = 0;
    virtual std::vector<std::string> GetV1NotifyActiveEventUrl() = 0;
    virtual std::vector<std::string> GetV1StateActiveEventUrl() = 0;
    virtual std::vector<std::string> GetV3NotifyDataUrl() = 0;
    // Event registrations keyed by client address: the result code, and the
    // stored URL on success.
    virtual int64_t V1ConfigEventRegister(const std::string& clientIp, const std::string& url, std::string* stored) = 0;
    virtual int64_t V1ConfigEventUnRegister(const std::string& clientIp) = 0;
    virtual int64_t V1NotifyEventRegister(const std::string& clientIp, const std::string& url, std::string* stored) = 0;
    virtual int64_t V1NotifyEventUnRegister(const std::string& clientIp) = 0;
    virtual int64_t V1StateEventRegister(const std::string& clientIp, const std::string& url, std::string* stored) = 0;
    virtual int64_t V1StateEventUnRegister(const std::string& clientIp) = 0;
    virtual int64_t V3NotifyDataRegister(const std::string& clientIp, const std::string& url, std::string* stored) = 0;
    virtual int64_t V3NotifyDataUnRegister(const std::string& clientIp) = 0;
};

}  // namespace manager
