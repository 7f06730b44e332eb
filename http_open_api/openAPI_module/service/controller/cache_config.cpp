/*
 * Holds the last configuration, account and device records reported as JSON and hands out copies.
 * Each update and each read takes devConfigMutex_, so a reader gets a whole record and can use it
 * after the lock is released. Login data comes from here through the controller service.
 */
#include "http_open_api/openAPI_module/service/controller/cache_config.h"

#include <cstdio>

namespace controller {

// The kind selects the slot, whose old content is replaced as a whole, not merged. An unknown kind
// changes nothing and gives false.
bool ConfigCache::Replace(const std::string& kind, const nlohmann::json& record)
{
    std::lock_guard<std::mutex> lock(devConfigMutex_);
    nlohmann::json* slot = nullptr;
    if (kind == "Config")
        slot = &c_.sysConfig;
    else if (kind == "ServerInfoConfig")
        slot = &c_.serverInfoConfig;
    else if (kind == "ThirdAudCfg")
        slot = &c_.thirdAudConfig;
    else if (kind == "RfConfigReport")
        slot = &c_.rfTypeConfig;
    else if (kind == "ACModeConfig")
        slot = &c_.acModeConfig;
    else if (kind == "ChannNameConfig")
        slot = &c_.channNameConfig;
    else if (kind == "DeviceStartType")
        slot = &c_.deviceStartTypeConfig;
    else if (kind == "PicUpgrade")
        slot = &c_.picUpgrade;
    if (!slot) return false;
    *slot = record;
    return true;
}

bool ConfigCache::UpdateAccount(const nlohmann::json& record)
{
    // The lookups below use a const record, where reading an absent key is not allowed, so all
    // four must be present first.
    for (const char* key : {"uuid", "account", "signPass", "signType"})
        if (!record.contains(key)) return false;
    // Converted into a local copy before locking: a member of the wrong type throws here, while
    // the cached account is still untouched.
    AccountInfo a;
    a.DeviceId = record["uuid"].get<std::string>();
    a.Account = record["account"].get<std::string>();
    a.SignPass = record["signPass"].get<std::string>();
    a.SignType = record["signType"].get<int32_t>();
    std::lock_guard<std::mutex> lock(devConfigMutex_);
    AccountInfo& c = c_.accountInfo;
    // The first complete report always counts as a change.
    if (haveAccount_ && a.DeviceId == c.DeviceId && a.Account == c.Account && a.SignPass == c.SignPass &&
        a.SignType == c.SignType)
        return false;
    c = a;
    haveAccount_ = true;
    return true;
}

// Merges: a key absent from the record keeps its cached value.
void ConfigCache::UpdateBaseInfo(const nlohmann::json& record)
{
    std::string lines;
    std::unique_lock<std::mutex> lock(devConfigMutex_);
    BaseInfo& b = c_.baseInfo;
    struct {
        const char* key;
        std::string* field;
        const char* label;
    } members[] = {{"id", &b.Id, "Id"},
                   {"version", &b.Version, "Version"},
                   {"platform", &b.Platform, "Platform"},
                   {"devname", &b.DevType, "DevType"}};
    for (const auto& m : members) {
        auto it = record.find(m.key);
        if (it == record.end()) continue;
        *m.field = it->get<std::string>();
        lines += std::string(m.label) + ":" + *m.field + "\n";
    }
    // Released before printing, so slow console output does not hold up readers.
    lock.unlock();
    fputs(lines.c_str(), stdout);
}

DevConfig ConfigCache::Get()
{
    std::lock_guard<std::mutex> lock(devConfigMutex_);
    return c_;
}

AccountInfo ConfigCache::Account()
{
    std::lock_guard<std::mutex> lock(devConfigMutex_);
    return c_.accountInfo;
}

BaseInfo ConfigCache::Base()
{
    std::lock_guard<std::mutex> lock(devConfigMutex_);
    return c_.baseInfo;
}

}  // namespace controller
