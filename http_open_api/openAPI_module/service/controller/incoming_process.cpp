// The main program's messages over the local link: decoding by kind, the
// cache updates with their change keys, and the pushes.
#include <algorithm>
#include <cctype>

#include "http_open_api/openAPI_module/service/authentication/authentication.h"
#include "http_open_api/openAPI_module/service/controller/compare_data.h"
#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "http_open_api/openAPI_module/service/controller/incoming_decode.h"
#include "http_open_api/openAPI_module/service/controller/views_v1.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/json_bind.h"

namespace controller {

namespace {

// Passed to the view functions for both snapshots, so the texts taken before and after an update
// cover the same parts.
const std::vector<std::string> kAll = {"all"};

// The failure text of a kind and whether it is logged at Error (else Info).
struct KindFailure {
    std::string text;
    bool error;
};

// Some kinds share a text: a bad Config, PicUpgrade or DeviceStartType ends in "dev config". A
// kind with no text of its own, such as ThirdAudCfg, gets its name appended. AccountInfoReport and
// BaseInfoReport are the two that log at Info.
KindFailure failure_of(const std::string& kind)
{
    const std::string prefix = "handleData, can't parse the received data to ";
    if (kind == "Config" || kind == "PicUpgrade" || kind == "DeviceStartType") return {prefix + "dev config", true};
    if (kind == "ServerInfoConfig") return {prefix + "server info config", true};
    if (kind == "DevStatusUpdate") return {prefix + "deviceState", true};
    if (kind == "SpaceStatus") return {prefix + "SpaceStatus", true};
    if (kind == "ReportDevNotify") return {prefix + "notify report", true};
    if (kind == "AccountInfoReport") return {prefix + "open api account config", false};
    return {prefix + kind, kind != "BaseInfoReport"};
}

// A body that failed to decode may still carry a secret: it is not logged then.
std::string loggable(const std::string& body)
{
    std::string lower(body);
    // Lower-casing makes "SignPass" and "PASSWORD" match alike. The lambda takes unsigned char
    // because tolower is undefined for the negative values that non-ASCII bytes have where char is
    // signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("signpass") != std::string::npos || lower.find("password") != std::string::npos)
        return "(withheld: it may hold a secret)";
    return body;
}

// A member that was absent or null in the message gives nullopt, not a zero value. get<T> throws
// on a wrong JSON type, so this relies on DecodeRecord having checked the types.
template <class T>
std::optional<T> opt(const nlohmann::json& rec, const char* key)
{
    auto it = rec.find(key);
    if (it == rec.end()) return std::nullopt;
    return it->get<T>();
}

}  // namespace

// Works in stages: length check, parse, kind, decode, cache update, push. A failure returns its
// text before a cache is touched or anything is pushed.
std::string Service::tcpSrvJsonMsgProcess(const std::string& body, int bodyLen)
{
    if (bodyLen == 0) {
        logger::Error("handleData, parameter error");
        return "handleData, parameter error";
    }
    // A stated length of 10 with 8 bytes in body is refused here. A negative bodyLen turns into a
    // huge size_t and fails as well.
    if (body.size() != static_cast<size_t>(bodyLen)) {
        logger::Error("handleData, json len error");
        return "handleData, json len error";
    }
    nlohmann::json msg;
    std::string err;
    std::string kind;
    bool ok = util::ParseJson(body, &msg, &err);
    if (ok && msg.is_object()) {
        // A missing or null "primative" leaves kind empty and is no error; a number there is. The
        // spelling is the member name used on the link, so it has to stay.
        const nlohmann::json* p = util::FindMember(msg, "primative");
        if (p && p->is_string()) {
            kind = p->get<std::string>();
        } else if (p && !p->is_null()) {
            ok = false;
            err = "\"primative\" is not a text";
        }
    } else if (ok && !msg.is_null()) {
        // An array, number or string ends here; a bare JSON null passes and goes on with an empty
        // kind.
        ok = false;
        err = "the message is not an object";
    }
    if (!ok) {
        logger::Error("error string len:" + std::to_string(body.size()));
        logger::Error("handleData, error string: " + loggable(body));
        return err;
    }

    // A kind without a record skips decoding and the caches, but its body still reaches the raw
    // push at the end.
    if (const nlohmann::json* record = RecordOf(kind)) {
        nlohmann::json rec;
        if (!DecodeRecord(*record, msg, &rec, &err)) {
            KindFailure f = failure_of(kind);
            if (f.error)
                logger::Error(f.text + ": " + err);
            else
                logger::Info(f.text + ": " + err);
            return err;
        }
        if (kind == "Config") {
            // The inner call runs first: it updates the cache and returns the change keys, which
            // the outer call then pushes. The pushes below nest the same way, so they follow their
            // update.
            onEventV1ConfigUpdate(onDevConfigUpdate(rec));
        } else if (kind == "PicUpgrade") {
            onEventV1ConfigUpdate(onPicUpgradeUpdate(rec));
        } else if (kind == "DeviceStartType") {
            onEventV1ConfigUpdate(onDeviceStartTypeConfigUpdate(rec));
        } else if (kind == "ServerInfoConfig") {
            onEventV1ConfigUpdate(onDevServerInfoConfigUpdate(rec));
        } else if (kind == "ThirdAudCfg") {
            onEventV1ConfigUpdate(onDevThirdAudConfigUpdate(rec));
        } else if (kind == "RfConfigReport") {
            onEventV1ConfigUpdate(onDevRfTypeConfigUpdate(rec));
        } else if (kind == "ACModeConfig") {
            onEventV1ConfigUpdate(onDevAcModeConfigUpdate(rec));
        } else if (kind == "ChannNameConfig") {
            onEventV1ConfigUpdate(onChannNameConfigUpdate(rec));
        } else if (kind == "DevStatusUpdate") {
            onEventV1StateUpdate(onDevStatusUpdate(rec));
            // Gets no keys and is called for each decoded status report, even one that changed
            // nothing.
            onEventStateUpdate();
        } else if (kind == "SpaceStatus") {
            onEventV1StateUpdate(onCoursePatrolStatusUpdate(rec));
        } else if (kind == "ReportDevNotify") {
            // The members stay optional so that an absent "time" or "cancel" differs from 0 or
            // false. r is a local: the pointer passed on is valid only until this block ends.
            NotifyReport r{opt<int32_t>(rec, "type"), opt<int32_t>(rec, "time"), opt<bool>(rec, "cancel"),
                           opt<std::string>(rec, "text")};
            onEventV1NotifyUpdate(&r);
        } else if (kind == "BaseInfoReport") {
            onBaseInfoUpdate(rec);
        } else if (kind == "AccountInfoReport") {
            onOpenApiAccountInfoConfigUpdate(rec);
            // Leaves ahead of the raw push, so the body of an account report is not passed on.
            return "";
        }
    }
    // Sends the body as received, so members that decoding dropped are still in it.
    onNotifyV3RawDataSend(body);
    return "";
}

// Finds the change keys by comparing the V1 view's texts from before and after the update. Replace
// must stay between the two snapshots, or both would show the same state and no change would be
// found.
std::vector<std::string> Service::onDevConfigUpdate(const nlohmann::json& record)
{
    auto before = ViewTexts(V1ConfigView(config_.Get(), kAll), kV1ConfigKeys);
    config_.Replace("Config", record);
    auto after = ViewTexts(V1ConfigView(config_.Get(), kAll), kV1ConfigKeys);
    return compareData(before, after);
}

// Returns a fixed key without comparing, so a repeated report with the same values names it again.
// The other handlers that return a literal key do likewise.
std::vector<std::string> Service::onDevServerInfoConfigUpdate(const nlohmann::json& record)
{
    config_.Replace("ServerInfoConfig", record);
    return {"system"};
}

std::vector<std::string> Service::onDevThirdAudConfigUpdate(const nlohmann::json& record)
{
    config_.Replace("ThirdAudCfg", record);
    return {"audio"};
}

std::vector<std::string> Service::onDevRfTypeConfigUpdate(const nlohmann::json& record)
{
    config_.Replace("RfConfigReport", record);
    return {"rfDevices"};
}

std::vector<std::string> Service::onDevAcModeConfigUpdate(const nlohmann::json& record)
{
    config_.Replace("ACModeConfig", record);
    return {"rfDevices"};
}

std::vector<std::string> Service::onChannNameConfigUpdate(const nlohmann::json& record)
{
    config_.Replace("ChannNameConfig", record);
    return {"videoMatrix"};
}

std::vector<std::string> Service::onDeviceStartTypeConfigUpdate(const nlohmann::json& record)
{
    config_.Replace("DeviceStartType", record);
    return {"system"};
}

std::vector<std::string> Service::onPicUpgradeUpdate(const nlohmann::json& record)
{
    config_.Replace("PicUpgrade", record);
    return {"system"};
}

std::vector<std::string> Service::onDevStatusUpdate(const nlohmann::json& record)
{
    auto before = ViewTexts(V1StatusView(status_.Get(), kAll), kV1StatusKeys);
    // The record is merged into the cached status, where the configuration handlers replace
    // theirs.
    status_.Merge(record);
    auto after = ViewTexts(V1StatusView(status_.Get(), kAll), kV1StatusKeys);
    logger::Debug("status cache: " + status_.LegacyView().dump());
    return compareData(before, after);
}

std::vector<std::string> Service::onCoursePatrolStatusUpdate(const nlohmann::json& record)
{
    // A report without "state", or with null there, counts as state 0.
    status_.SetCoursePatrolState(opt<int32_t>(record, "state").value_or(0));
    return {"system"};
}

bool Service::onOpenApiAccountInfoConfigUpdate(const nlohmann::json& record)
{
    // On false the logins stay as they are.
    if (!config_.UpdateAccount(record)) return false;
    // Every client logs in again with the new account; the cache lock is
    // already released here (the login takes it under its session lock).
    authentication::Finalize();
    return true;
}

void Service::onBaseInfoUpdate(const nlohmann::json& record)
{
    config_.UpdateBaseInfo(record);
}

}  // namespace controller
