// The configuration caches of the controller service: the last message of
// each configuration kind, the open-API account and the base information.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace controller {

struct AccountInfo {
    std::string DeviceId, Account, SignPass;
    int32_t SignType = 0;
};

struct BaseInfo {
    std::string Id, Version, Platform, DevType;
};

// Each configuration record as decoded (incoming_decode.h): an empty object
// until its first message.
struct DevConfig {
    nlohmann::json sysConfig = nlohmann::json::object();
    nlohmann::json serverInfoConfig = nlohmann::json::object();
    nlohmann::json thirdAudConfig = nlohmann::json::object();
    nlohmann::json rfTypeConfig = nlohmann::json::object();
    nlohmann::json acModeConfig = nlohmann::json::object();
    nlohmann::json channNameConfig = nlohmann::json::object();
    nlohmann::json deviceStartTypeConfig = nlohmann::json::object();
    nlohmann::json picUpgrade = nlohmann::json::object();
    AccountInfo accountInfo;
    BaseInfo baseInfo;
};

class ConfigCache {
   public:
    // Replaces the record of a configuration kind ("Config", "ThirdAudCfg",
    // ...); false for another kind.
    bool Replace(const std::string& kind, const nlohmann::json& record);
    // Stores a complete "AccountInfoReport" record; true when it differs from
    // the cached account (the first complete one always does).
    bool UpdateAccount(const nlohmann::json& record);
    // Stores the present texts of a "BaseInfoReport" record.
    void UpdateBaseInfo(const nlohmann::json& record);

    // Copies taken under the lock.
    DevConfig Get();
    AccountInfo Account();
    BaseInfo Base();

   private:
    std::mutex devConfigMutex_;
    DevConfig c_;
    bool haveAccount_ = false;
};

}  // namespace controller
