// The V1 and V3 event subscription tables of the controller service.
#include <mutex>

#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/push_url.h"
#include "http_open_api/product/common_module/utils/url_table.h"

namespace controller {

namespace {

// One lock for all four tables. It is held only while a table is read or changed, never while a
// push is sent.
std::mutex paramMutex;
util::UrlTable v1StateEventUrls;
util::UrlTable v1ConfigEventUrls;
util::UrlTable v1NotifyEventUrls;
util::UrlTable v3NotifyDataUrls;

// The stored text is cleared first, so a refused URL leaves it empty. The check comes before the
// table is touched: after a -4 result, whatever the table held for this client is unchanged.
int64_t register_url(util::UrlTable& table, const char* name, const std::string& clientIp, const std::string& url,
                     std::string* stored)
{
    logger::Info(std::string("enter to ") + name);
    stored->clear();
    if (!util::IsPushUrl(url)) {
        logger::Error(std::string(name) + ", not an http or https url: " + url);
        return -4;
    }
    std::lock_guard<std::mutex> lock(paramMutex);
    table.Set(clientIp, url);
    *stored = url;
    return 0;
}

// A client without an entry also gets 0, so unregistering twice is no error; only the log record
// is missing.
int64_t unregister_url(util::UrlTable& table, const char* name, const std::string& clientIp)
{
    std::lock_guard<std::mutex> lock(paramMutex);
    std::string removed;
    if (table.Remove(clientIp, &removed)) logger::Info(std::string(name) + " url: " + removed);
    return 0;
}

// The list is built as a separate result before the lock is released, so callers can go through it
// while other requests change the table.
std::vector<std::string> urls_of(const util::UrlTable& table)
{
    std::lock_guard<std::mutex> lock(paramMutex);
    return table.List();
}

}  // namespace

// The four register calls differ only in the table and the name they log; the URL check and the
// result codes are those of register_url.
int64_t Service::V1StateEventRegister(const std::string& clientIp, const std::string& url, std::string* stored)
{
    return register_url(v1StateEventUrls, "v1 StateEventRegister", clientIp, url, stored);
}

// Pushes already queued for the client's URL carry their own copy of it and still go out
// afterwards.
int64_t Service::V1StateEventUnRegister(const std::string& clientIp)
{
    return unregister_url(v1StateEventUrls, "v1 StateEventRegister", clientIp);
}

int64_t Service::V1ConfigEventRegister(const std::string& clientIp, const std::string& url, std::string* stored)
{
    return register_url(v1ConfigEventUrls, "v1 ConfigEventRegister", clientIp, url, stored);
}

int64_t Service::V1ConfigEventUnRegister(const std::string& clientIp)
{
    return unregister_url(v1ConfigEventUrls, "v1 ConfigEventRegister", clientIp);
}

int64_t Service::V1NotifyEventRegister(const std::string& clientIp, const std::string& url, std::string* stored)
{
    return register_url(v1NotifyEventUrls, "v1 NotifyEventRegister", clientIp, url, stored);
}

int64_t Service::V1NotifyEventUnRegister(const std::string& clientIp)
{
    return unregister_url(v1NotifyEventUrls, "v1 NotifyEventRegister", clientIp);
}

// URLs stored here receive the raw message bytes through onNotifyV3RawDataSend, not a list of
// changed keys.
int64_t Service::V3NotifyDataRegister(const std::string& clientIp, const std::string& url, std::string* stored)
{
    return register_url(v3NotifyDataUrls, "v3 NotifyDataRegister", clientIp, url, stored);
}

int64_t Service::V3NotifyDataUnRegister(const std::string& clientIp)
{
    return unregister_url(v3NotifyDataUrls, "v3 NotifyDataRegister", clientIp);
}

// Asked again for each state event, so a new subscription counts from the next event on.
std::vector<std::string> Service::GetV1StateActiveEventUrl()
{
    return urls_of(v1StateEventUrls);
}

std::vector<std::string> Service::GetV1ConfigActiveEventUrl()
{
    return urls_of(v1ConfigEventUrls);
}

std::vector<std::string> Service::GetV1NotifyActiveEventUrl()
{
    return urls_of(v1NotifyEventUrls);
}

std::vector<std::string> Service::GetV3NotifyDataUrl()
{
    return urls_of(v3NotifyDataUrls);
}

}  // namespace controller
