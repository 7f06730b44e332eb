/*
 * Ties the one service object of the process to its caches and to the local link. Start-up
 * registers the object and then starts the link, whose message bodies go to tcpSrvJsonMsgProcess;
 * the getters turn the status and configuration caches into JSON views. The finished legacy status
 * answer is kept as text beside the status version it was built from, and is served again until
 * that version moves.
 */
#include "http_open_api/openAPI_module/service/controller/controller.h"

#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/openAPI_module/service/controller/link_client.h"
#include "http_open_api/openAPI_module/service/controller/views_v1.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/types.h"

namespace controller {

namespace {

Service gService;

}  // namespace

int64_t Service::GetStatus(nlohmann::ordered_json* view)
{
    logger::Info("GetStatus");
    *view = status_.LegacyView();
    return 0;
}

bool Service::GetStatusAnswer(std::string* answer)
{
    // Read before the view is built. Read afterwards, an old text could be stored under a newer
    // version and would then be served until the next change.
    uint64_t version = status_.Version();
    {
        std::lock_guard<std::mutex> lock(answerMutex_);
        if (answerVersion_ == version) {
            logger::Info("GetStatus");
            *answer = answer_;
            return true;
        }
    }
    // A change meanwhile shows in the text but not in the version: the next
    // request builds it again.
    nlohmann::ordered_json view = nlohmann::ordered_json::object();
    *answer = types::ResponseOf(GetStatus(&view), &view);
    // The lock is not held while building, so two callers may both build; if the older version is
    // stored last, the only cost is one more build.
    std::lock_guard<std::mutex> lock(answerMutex_);
    answerVersion_ = version;
    answer_ = *answer;
    return true;
}

int64_t Service::GetV1Status(const std::vector<std::string>& keys, nlohmann::ordered_json* view)
{
    *view = V1StatusView(status_.Get(), keys);
    return 0;
}

int64_t Service::GetV1Config(const std::vector<std::string>& keys, nlohmann::ordered_json* view)
{
    *view = V1ConfigView(config_.Get(), keys);
    return 0;
}

Service& TheService()
{
    return gService;
}

void Initialize()
{
    logger::Info("Initialize for controller service");
    // Registered before the link's thread starts, which looks the service up.
    manager::RegisterSrvController(&gService);
    StartLinkClient([](const std::string& body, int bodyLen) { return gService.tcpSrvJsonMsgProcess(body, bodyLen); });
}

void Finalize()
{
    if (LinkClient* link = TheLinkClient()) link->Stop();
}

}  // namespace controller
