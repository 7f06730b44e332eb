// "extendIO" and "classMode": the extended input and the class layout.
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/cfg_json_prj.h"
#include "app/cnt_ctrl_app/server/cfg_json_util.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Ids run from 0 to 31. They double as bit numbers once the two 16-bit device maps are joined into
// one 32-bit word.
constexpr int kRfIdCount = 32;

// Lets a builder drop its half-built root and return null in one statement. Children already
// attached to the root are released with it.
json_object* release(json_object* obj)
{
    json_object_put(obj);
    return nullptr;
}

}  // namespace

json_object* GenExtIoCfgJson(const central_ext_io_cfg* extIoP)
{
    if (extIoP == nullptr) return nullptr;
    json_object* obj = json_object_new_object();
    if (obj == nullptr) return nullptr;
    json_object* arr = json_object_new_array();
    // When this add succeeds, obj owns arr and the pointer is only borrowed from then on. When it
    // fails, cfg_json_add() leaves nothing of arr to release, so dropping the root is enough.
    if (!cfg_json_add(obj, "config", arr)) return release(obj);
    // An empty name yields {"config": []} rather than null, so a caller can tell an unnamed input
    // from a failed build.
    if (extIoP->name[0] == '\0') return obj;
    json_object* entry = json_object_new_object();
    if (entry == nullptr) return release(obj);
    // A failed array add leaves entry with this function, so it is released separately from the
    // root.
    if (json_object_array_add(arr, entry) != 0) {
        json_object_put(entry);
        return release(obj);
    }
    bool ok = true;
    ok &= cfg_json_add_int(entry, "id", extIoP->id);
    ok &= cfg_json_add_int(entry, "direction", extIoP->direction);
    ok &= cfg_json_add_int(entry, "initState", extIoP->initState);
    // The UTF-8 text is limited to 32 bytes and cut between characters: ten three-byte characters
    // (30 bytes) fit, an eleventh is dropped.
    ok &= cfg_json_add_str(entry, "name", cfg_gb_field_to_utf(extIoP->name, sizeof extIoP->name, 32));
    return ok ? obj : release(obj);
}

// Returns -1 at the first missing key or unsupported direction, else 0. All entries go into the
// same record, so the last non-null one wins, and an empty array returns 0 with the record
// unchanged.
int ParseDevExtIoCfg(json_object* extIoObj, central_ext_io_cfg* extIoP)
{
    if (extIoObj == nullptr || extIoP == nullptr) return -1;
    json_object* arr = cfg_json_array(extIoObj, "config");
    if (arr == nullptr) {
        PrintErrorLine("get extIo config obj error\n");
        return -1;
    }
    size_t n = json_object_array_length(arr);
    for (size_t i = 0; i < n; ++i) {
        json_object* e = json_object_array_get_idx(arr, i);
        if (e == nullptr) continue;
        int64_t id = 0, direction = 0, initState = 0;
        if (!cfg_json_get_int(e, "id", &id)) {
            PrintErrorLine("get extIo id obj error\n");
            return -1;
        }
        if (!cfg_json_get_int(e, "direction", &direction)) {
            PrintErrorLine("get extIo direction obj error\n");
            return -1;
        }
        // The test uses the low byte because that is the width stored below. Only direction 0 is
        // accepted.
        if (static_cast<uint8_t>(direction) != 0) {
            PrintErrorLine("extIo no support output direction\n");
            return -1;
        }
        if (!cfg_json_get_int(e, "initState", &initState)) {
            PrintErrorLine("get extIo initState obj error\n");
            return -1;
        }
        json_object* name = cfg_json_member(e, "name");
        if (name == nullptr) {
            PrintErrorLine("get extIo name obj error\n");
            return -1;
        }
        // The record is written only after all four keys of the entry were found, so a rejected
        // entry leaves none of its own values behind.
        extIoP->id = static_cast<uint8_t>(id);
        extIoP->direction = static_cast<uint8_t>(direction);
        extIoP->initState = static_cast<uint8_t>(initState);
        cfg_utf_to_gb_field(json_object_get_string(name), extIoP->name, sizeof extIoP->name, 32);
    }
    return 0;
}

// Writes the mode and main screen count for every class type, then one nested object that depends
// on the type. Types other than multi-screen and smart class get no nested object.
json_object* GenDevClassModeCfgJson(const cnt_smart_class_cfg* classCfgP)
{
    if (classCfgP == nullptr) return nullptr;
    json_object* obj = json_object_new_object();
    if (obj == nullptr) return nullptr;
    bool ok = true;
    ok &= cfg_json_add_int(obj, "classMode", classCfgP->clasType);
    // The record holds the count plus one: a stored 2 goes out as 1. A stored 0 goes out as -1,
    // which ParseDevClassModeCfg() turns back into 0.
    ok &= cfg_json_add_int(obj, "mainSceenNum", static_cast<int>(classCfgP->priScnNum) - 1);
    if (classCfgP->clasType == eCLASS_TYPE_MULTI_SCREENS_CLASS) {
        json_object* multi = json_object_new_object();
        ok &= cfg_json_add(obj, "multSceenCfg", multi);
        // The "ok &&" guard skips the call after a failed add, when multi is null or already
        // released. The smart class branch relies on the same guard.
        ok &= ok && cfg_json_add_int(multi, "slaveSceenNum", classCfgP->secScnNum);
    } else if (classCfgP->clasType == eCLASS_TYPE_SMART_CLASS) {
        json_object* smart = json_object_new_object();
        ok &= cfg_json_add(obj, "smartClassCfg", smart);
        json_object* devs = ok ? json_object_new_array() : nullptr;
        ok &= ok && cfg_json_add(smart, "rfDevice", devs);
        // Ids 0 to 15 come from the first map and 16 to 31 from the second. With 0x0004 and 0x0001
        // the joined word is 0x00010004, which lists ids 2 and 16.
        uint32_t map = classCfgP->smtFirst16ChannelRfDevMap | (uint32_t(classCfgP->smtSecond16ChannelRfDevMap) << 16);
        for (int id = 0; ok && id < kRfIdCount; ++id) {
            if ((map & (1u << id)) == 0) continue;
            json_object* dev = json_object_new_object();
            // Until the array accepts dev, it belongs to this loop. json_object_put() ignores
            // null, so one call covers both failures.
            if (dev == nullptr || json_object_array_add(devs, dev) != 0) {
                json_object_put(dev);
                ok = false;
                break;
            }
            ok &= cfg_json_add_int(dev, "id", id);
        }
        ok &= ok && cfg_json_add_int(smart, "dftChannel", classCfgP->dftChnnl);
    }
    return ok ? obj : release(obj);
}

// Fields are stored as their keys are read, so after a return of -1 the values read before the
// failure are already in the record.
int ParseDevClassModeCfg(json_object* classObj, cnt_smart_class_cfg* classCfgP)
{
    if (classObj == nullptr || classCfgP == nullptr) return -1;
    auto fail = [](const char* line) {
        PrintErrorLine("%s\n", line);
        return -1;
    };
    int64_t v = 0;
    if (!cfg_json_get_int(classObj, "classMode", &v)) return fail("classMode obj error");
    classCfgP->clasType = static_cast<uint8_t>(v);
    // One secondary screen is the default; only the multi-screen branch below replaces it.
    classCfgP->secScnNum = 1;
    if (!cfg_json_get_int(classObj, "mainSceenNum", &v)) return fail("mainSceenNum obj error");
    // Low byte of the count + 1; unsigned, so a huge count cannot overflow.
    classCfgP->priScnNum = static_cast<uint8_t>(static_cast<uint64_t>(v) + 1);
    if (classCfgP->clasType == eCLASS_TYPE_MULTI_SCREENS_CLASS) {
        json_object* multi = cfg_json_member(classObj, "multSceenCfg");
        if (multi == nullptr) return fail("multSceenCfg obj error");
        if (!cfg_json_get_int(multi, "slaveSceenNum", &v)) return fail("slaveSceenNum obj error");
        classCfgP->secScnNum = static_cast<uint8_t>(v);
    }
    // Other class types stop here, so their device maps and default channel keep the values
    // already in the record.
    if (classCfgP->clasType != eCLASS_TYPE_SMART_CLASS) return 0;
    json_object* smart = cfg_json_member(classObj, "smartClassCfg");
    if (smart == nullptr) return fail("smartClassCfg obj error");
    json_object* devs = cfg_json_array(smart, "rfDevice");
    if (devs == nullptr) return fail("rfDevice obj error");
    // Both maps start from zero because the array replaces the old selection. An empty "rfDevice"
    // array therefore selects no device.
    classCfgP->smtFirst16ChannelRfDevMap = 0;
    classCfgP->smtSecond16ChannelRfDevMap = 0;
    size_t n = json_object_array_length(devs);
    for (size_t i = 0; i < n; ++i) {
        json_object* e = json_object_array_get_idx(devs, i);
        if (e == nullptr) continue;
        int64_t id = 0;
        if (!cfg_json_get_int(e, "id", &id)) return fail("get id obj error");
        // The range is checked on the full 64-bit value before any shift, so a large id cannot
        // wrap into a valid bit number.
        if (id < 0 || id >= kRfIdCount) {
            PrintErrorLine("rfDevice id:%lld is invalid\n", static_cast<long long>(id));
            return -1;
        }
        // Id 5 sets bit 5 (0x0020) of the first map; id 20 sets bit 4 (0x0010) of the second. A
        // repeated id sets the same bit again and changes nothing.
        if (id < 16) {
            classCfgP->smtFirst16ChannelRfDevMap =
                static_cast<uint16_t>(classCfgP->smtFirst16ChannelRfDevMap | (1u << id));
        } else {
            classCfgP->smtSecond16ChannelRfDevMap =
                static_cast<uint16_t>(classCfgP->smtSecond16ChannelRfDevMap | (1u << (id - 16)));
        }
    }
    // This key is optional. A given value is cut to a byte and capped at 3, so 7 becomes 3; a
    // missing one takes the channel from the current smart class settings.
    if (cfg_json_get_int(smart, "dftChannel", &v)) {
        uint8_t chnl = static_cast<uint8_t>(v);
        classCfgP->dftChnnl = chnl > 3 ? 3 : chnl;
    } else {
        classCfgP->dftChnnl = sys_cfg_get_smart_class_cfg()->dftChnnl;
    }
    return 0;
}
