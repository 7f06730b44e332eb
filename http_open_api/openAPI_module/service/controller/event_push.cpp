/*
 * Turns events into push jobs. The handlers for names and notifications fetch the current URL list
 * from the registered controller, write one compact JSON body and submit it once per URL to the
 * push pool; the legacy handler takes its URLs from the authentication service and its body from
 * the controller's status view. The V3 handler passes the message on without parsing it. Without
 * subscribers, or without the service that lists them, nothing is submitted.
 */
#include "http_open_api/openAPI_module/service/controller/event_push.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/openAPI_module/service/controller/event_pool.h"
#include "http_open_api/product/common_module/log/logger.h"

namespace controller {

namespace {

const PushLog kLegacyLog{"URL:", "post data error:", false, "response data:"};
const PushLog kV1StateLog{"Status URL:", ",post data error:", true, ",response data:"};
const PushLog kV1ConfigLog{"Config URL:", "post data error:", true, "response data:"};
const PushLog kV1NotifyLog{"Notify URL:", "post data error:", true, "response data:"};
const PushLog kV3Log{"URL:", "post data error:", false, "response data:"};

// Bytes that are not valid UTF-8 are replaced by U+FFFD; with the default handler dump would throw
// on them.
std::string compact(const nlohmann::ordered_json& v)
{
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// For the log only: the names a and b give "[a b]".
std::string joined(const std::vector<std::string>& names)
{
    std::string out = "[";
    for (size_t i = 0; i < names.size(); i++) out += (i ? " " : "") + names[i];
    return out + "]";
}

// Each URL gets a job with its own copy of the body, so a refused or failed push to one does not
// affect the next.
void push(const std::vector<std::string>& urls, const std::string& body, bool json, const PushLog& log)
{
    for (const auto& url : urls) ThePushPool().Submit(PushJob{url, body, json, log});
}

std::vector<std::string> controller_urls(std::vector<std::string> (manager::IController::*list)())
{
    manager::IController* c = manager::GetSrvController();
    return c ? (c->*list)() : std::vector<std::string>();
}

}  // namespace

void onEventV1StateUpdate(const std::vector<std::string>& names)
{
    if (names.empty()) return;
    logger::Info("改变的状态事件：" + joined(names));
    std::vector<std::string> urls = controller_urls(&manager::IController::GetV1StateActiveEventUrl);
    if (urls.empty()) return;
    // The names a and b are sent as {"status":["a","b"]}.
    push(urls, compact({{"status", names}}), true, kV1StateLog);
}

void onEventV1ConfigUpdate(const std::vector<std::string>& names)
{
    if (names.empty()) return;
    logger::Info("改变的配置事件：" + joined(names));
    std::vector<std::string> urls = controller_urls(&manager::IController::GetV1ConfigActiveEventUrl);
    if (urls.empty()) return;
    std::string body = compact({{"configs", names}});
    logger::Info("json:" + body);
    push(urls, body, true, kV1ConfigLog);
}

void onEventV1NotifyUpdate(const NotifyReport* report)
{
    if (!report) {
        logger::Info("onEventV1NotifyUpdate, notifyReport is nil");
        return;
    }
    std::vector<std::string> urls = controller_urls(&manager::IController::GetV1NotifyActiveEventUrl);
    if (urls.empty()) return;
    // Begins as an object, so a report with no members set goes out as {} and not as null.
    nlohmann::ordered_json v = nlohmann::ordered_json::object();
    if (report->Type) v["type"] = *report->Type;
    if (report->Time) v["time"] = *report->Time;
    if (report->Cancel) v["cancel"] = *report->Cancel;
    if (report->Text) v["text"] = *report->Text;
    std::string body = compact(v);
    logger::Info("json:" + body);
    push(urls, body, true, kV1NotifyLog);
}

void onEventStateUpdate()
{
    manager::IAuthentication* auth = manager::GetSrvAuthentication();
    manager::IController* ctrl = manager::GetSrvController();
    if (!auth || !ctrl) return;
    // The list is checked before the status view is built, which saves that work when nobody
    // listens.
    std::vector<std::string> urls = auth->GetActiveEventUrl();
    if (urls.empty()) return;
    nlohmann::ordered_json view = nlohmann::ordered_json::object();
    ctrl->GetStatus(&view);
    std::string body = compact(view);
    logger::Info("json:" + body);
    push(urls, body, true, kLegacyLog);
}

void onNotifyV3RawDataSend(const std::string& body)
{
    fputs("V3 Raw Rcv From Vtxx Data: ", stdout);
    // Written by length, so a zero byte in the message does not cut the output short.
    fwrite(body.data(), 1, body.size(), stdout);
    fputs("\n", stdout);
    push(controller_urls(&manager::IController::GetV3NotifyDataUrl), body, false, kV3Log);
}

}  // namespace controller
