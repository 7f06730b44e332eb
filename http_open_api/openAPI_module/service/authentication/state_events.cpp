/*
 * Keeps the push URLs that clients subscribe for state events, set and removed by client address.
 * The URL is checked before the lock is taken, and only an accepted one reaches the table.
 */
#include "http_open_api/openAPI_module/service/authentication/authentication.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/push_url.h"

namespace authentication {

std::vector<std::string> Service::GetActiveEventUrl()
{
    std::lock_guard<std::mutex> lock(dataMutex);
    return eventUrls.List();
}

int64_t Service::StateEventRegister(const std::string& clientIp, const std::string& url, std::string* stored)
{
    logger::Info("enter to StateEventRegister");
    // Cleared first, so a refused URL leaves the caller's output empty.
    stored->clear();
    if (!util::IsPushUrl(url)) {
        logger::Error("StateEventRegister, not an http or https url: " + url);
        return -4;
    }
    std::lock_guard<std::mutex> lock(dataMutex);
    eventUrls.Set(clientIp, url);
    *stored = url;
    return 0;
}

// Answers 0 even if the client had no subscription.
int64_t Service::StateEventUnRegister(const std::string& clientIp)
{
    std::lock_guard<std::mutex> lock(dataMutex);
    std::string removed;
    if (eventUrls.Remove(clientIp, &removed)) logger::Info("StateEventRegister url: " + removed);
    return 0;
}

}  // namespace authentication
