#include "app/cnt_ctrl_app/server/srv_json_kinds.h"

#include <memory>
#include <variant>

#include "app/cnt_ctrl_app/server/cfg_json_common.h"
#include "app/cnt_ctrl_app/server/cfg_json_config.h"
#include "app/cnt_ctrl_app/server/local_ctrl_msg.h"
#include "app/cnt_ctrl_app/server/mqtt_ctrl_msg.h"

namespace {

// The record a parser fills for its handler.
using SrvJsonRecord = std::variant<std::monostate, tMqttDevCtrlCmd, tMqttDevCommCfg, tMqttDevCfgCmd>;

struct SrvJsonKind {
    // 0 when the message is of this kind; the record is then filled.
    int (*accepts)(json_object* obj, SrvJsonRecord* rec);
    void (*run)(const SrvJsonRecord& rec);
};

const SrvJsonKind kKinds[eSRV_JSON_KIND_COUNT] = {
    {[](json_object* o, SrvJsonRecord* r) { return ParseSrvDevCtrlObj(o, &r->emplace<tMqttDevCtrlCmd>()); },
     [](const SrvJsonRecord& r) { procSrvToDevCtrlCmd(std::get<tMqttDevCtrlCmd>(r)); }},
    {[](json_object* o, SrvJsonRecord* r) { return ParseSrvDevCommCfgObj(o, &r->emplace<tMqttDevCommCfg>()); },
     [](const SrvJsonRecord& r) { procSrvToDevCommCfgCmd(std::get<tMqttDevCommCfg>(r)); }},
    {[](json_object* o, SrvJsonRecord* r) { return ParseSrvDevCfgObj(o, &r->emplace<tMqttDevCfgCmd>()); },
     [](const SrvJsonRecord& r) { procSrvToDevSpecialCfgCmd(std::get<tMqttDevCfgCmd>(r)); }},
    {[](json_object* o, SrvJsonRecord*) { return ParseSrvDevCommCmdObj(o); },
     [](const SrvJsonRecord&) { procSrvToDevCommCommandCmd(); }},
    {[](json_object* o, SrvJsonRecord* r) { return ParseLocalServerCtrlObj(o, &r->emplace<tMqttDevCtrlCmd>()); },
     [](const SrvJsonRecord& r) { procLocalServerToDevCtrlCmd(std::get<tMqttDevCtrlCmd>(r)); }},
};

bool run_kind(const SrvJsonKind& kind, json_object* obj, SrvJsonRecord* rec)
{
    if (kind.accepts(obj, rec) != 0) return false;
    kind.run(*rec);
    return true;
}

}  // namespace

bool SrvJsonRunKind(eSrvJsonKind kind, json_object* obj)
{
    if (kind < 0 || kind >= eSRV_JSON_KIND_COUNT) return false;
    // The records are large: one on the heap per message.
    auto rec = std::make_unique<SrvJsonRecord>();
    return run_kind(kKinds[kind], obj, rec.get());
}

bool SrvJsonRunFirst(json_object* obj)
{
    auto rec = std::make_unique<SrvJsonRecord>();
    for (const SrvJsonKind& kind : kKinds) {
        if (run_kind(kind, obj, rec.get())) return true;
    }
    return false;
}
