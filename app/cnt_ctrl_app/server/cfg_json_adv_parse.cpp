// Reading "sysAdvCfg" and "ElecClockConfig".
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/cfg_json_adv.h"
#include "app/cnt_ctrl_app/server/cfg_json_adv_fields.h"
#include "app/cnt_ctrl_app/server/cfg_json_util.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_rf_link.h"
#include "lib/sys_services/sys_services.h"

namespace {

using namespace adv_keys;

// Bounds the ids for the 32-bit masks and sizes LinkSide::delay, so an id that passes the check is
// valid for both the shift and the index.
constexpr int kRfIdCount = 32;
// The mask built with this limit goes into a 16-bit field, which has room for ids 0 to 15.
constexpr int kLcdRfIdCount = 16;
constexpr int kAdvRfIdCount = 16;  // the 16-channel fields of cnt_sys_adv_cfg

// A failure here ends the whole parse. The value goes into the parser's working copy, so the
// caller's record is still unchanged at that point.
bool read_required(json_object* obj, cnt_sys_adv_cfg* a, const AdvField& f)
{
    int64_t v = 0;
    if (!cfg_json_get_int(obj, f.key, &v)) {
        PrintErrorLine("get adv cfg %s obj error\n", f.key);
        return false;
    }
    adv_field_set(a, f, v);
    return true;
}

// A missing key keeps the value already in the working copy, which came from the stored settings,
// so a partial message changes only what it names.
void read_optional(json_object* obj, cnt_sys_adv_cfg* a, const AdvField& f)
{
    int64_t v = 0;
    if (cfg_json_get_int(obj, f.key, &v)) adv_field_set(a, f, v);
}

// An RF array: null when the key is missing; *bad when present but not an array.
json_object* rf_array(json_object* obj, const char* key, bool* bad)
{
    // Null has two meanings, missing or wrong type, so callers must look at *bad before they treat
    // null as missing.
    json_object* val = cfg_json_member(obj, key);
    *bad = val != nullptr && !json_object_is_type(val, json_type_array);
    if (*bad) PrintErrorLine("get adv cfg %s obj error\n", key);
    return *bad ? nullptr : val;
}

// The id of an element, checked against limit.
bool read_rf_id(json_object* e, int limit, int* id)
{
    int64_t v = 0;
    if (!cfg_json_get_int(e, "id", &v)) {
        PrintErrorLine("get rf id obj error\n");
        return false;
    }
    // Checked on the 64-bit value before narrowing, so a huge number cannot wrap into the range.
    // With limit 16, 15 passes and 16 is refused.
    if (v < 0 || v >= limit) {
        PrintErrorLine("get rf id val:%lld is invalid\n", static_cast<long long>(v));
        return false;
    }
    *id = static_cast<int>(v);
    return true;
}

// A link array with delays: ids, delays and actions, for the open or close side.
struct LinkSide {
    // Working state of one side. The caller seeds act with the stored mask, because elements may
    // leave their action out, and copies all three members back after success.
    uint32_t link;
    uint32_t act;
    uint8_t delay[kRfIdCount];
};

// Links and delays are rebuilt from nothing, while actions are edited in place. With a stored act
// of 0x4, listing id 2 without "action" keeps the bit; listing only id 3 drops it through the
// final mask. A missing array clears links, delays and actions alike.
bool read_link_side(json_object* obj, const char* key, bool isOpen, LinkSide* s, cnt_sys_adv_cfg* a)
{
    bool bad = false;
    json_object* arr = rf_array(obj, key, &bad);
    if (bad) return false;
    std::memset(s->delay, 0, sizeof s->delay);
    s->link = 0;
    if (arr == nullptr) {
        s->act = 0;
        return true;
    }
    // The advanced record holds its own open delays for the lower ids. They are cleared before the
    // loop so unlisted ids end at 0, and are left alone when the array is missing.
    if (isOpen) std::memset(a->rfOpenLinkDelay, 0, sizeof a->rfOpenLinkDelay);
    size_t n = json_object_array_length(arr);
    for (size_t i = 0; i < n; ++i) {
        json_object* e = json_object_array_get_idx(arr, i);
        // A JSON null in the array is skipped, not treated as an error.
        if (e == nullptr) continue;
        int id = 0;
        if (!read_rf_id(e, kRfIdCount, &id)) return false;
        s->link |= 1u << id;
        int64_t v = 0;
        // Each listed id must bring a delay, unlike "action", which may be absent.
        if (!cfg_json_get_int(e, "delay", &v)) {
            PrintErrorLine("get rf %s delay failed\n", isOpen ? "open" : "close");
            return false;
        }
        s->delay[id] = static_cast<uint8_t>(v);
        // Ids 16 to 31 have no slot in this record and live only in the link record.
        if (isOpen && id < kAdvRfIdCount) a->rfOpenLinkDelay[id] = static_cast<uint8_t>(v);
        // Without "action" the bit keeps its stored value, so an explicit 0 is needed to clear it.
        if (cfg_json_get_int(e, "action", &v)) {
            if (v != 0) {
                s->act |= 1u << id;
            } else {
                s->act &= ~(1u << id);
            }
        }
    }
    // Ids 0 and 1 keep their action without a link.
    s->act &= s->link | 0x3u;
    return true;
}

// The ids of an array as bits (and in *acts those with a non-zero "action").
// Missing array: *present false and the masks untouched.
bool read_id_bits(json_object* obj, const char* key, int limit, bool* present, uint32_t* ids, uint32_t* acts)
{
    // Differs from read_link_side in that actions are rebuilt too: an element without "action"
    // counts as 0 whatever was stored. Callers with no action mask pass null for acts.
    bool bad = false;
    json_object* arr = rf_array(obj, key, &bad);
    *present = arr != nullptr;
    if (bad) return false;
    if (arr == nullptr) return true;
    *ids = 0;
    // Resetting both masks here lets the caller reuse the same variables for one array after
    // another.
    if (acts != nullptr) *acts = 0;
    size_t n = json_object_array_length(arr);
    for (size_t i = 0; i < n; ++i) {
        json_object* e = json_object_array_get_idx(arr, i);
        if (e == nullptr) continue;
        int id = 0;
        if (!read_rf_id(e, limit, &id)) return false;
        *ids |= 1u << id;
        int64_t v = 0;
        if (acts != nullptr && cfg_json_get_int(e, "action", &v) && v != 0) *acts |= 1u << id;
    }
    return true;
}

// Split from the next group because the two link arrays are read in between; the order decides
// which missing key is reported first.
bool read_scalars_head(json_object* obj, cnt_sys_adv_cfg* a)
{
    for (const AdvField& f : {extPwrDelay, eleLockDelay, vx62lcdDelay, extPwrLinkBrd}) {
        if (!read_required(obj, a, f)) return false;
    }
    return true;
}

// Stops at the first missing required key, while the optional ones in between fall back to the
// stored values.
bool read_scalars_mid(json_object* obj, cnt_sys_adv_cfg* a)
{
    for (const AdvField& f : {preSignalSrc, vx62PrjCtrl, icPowerOffDelay}) {
        if (!read_required(obj, a, f)) return false;
    }
    for (const AdvField& f : {audSwitchEnFlag, linkPwrType, elelockLevel}) read_optional(obj, a, f);
    if (!read_required(obj, a, igmpVer)) return false;
    read_optional(obj, a, ampType);
    for (const AdvField& f : videoAndIntf) {
        if (!read_required(obj, a, f)) return false;
    }
    read_optional(obj, a, langDis);
    if (!read_required(obj, a, pwrOffLockTime) || !read_required(obj, a, pwrOnLockTime)) return false;
    json_object* phone = cfg_json_member(obj, "phone");
    if (phone == nullptr) {
        PrintErrorLine("get adv cfg phone obj error\n");
        return false;
    }
    // The JSON library renders a non-string value as text, so a number 110 arrives here as "110".
    cfg_utf_to_gb_field(json_object_get_string(phone), a->phone, sizeof a->phone, sizeof a->phone);
    return true;
}

}  // namespace

// Builds both records in local copies and writes them out together at the very end, so a return of
// -1 leaves both outputs untouched.
int ParseDevSysAdvCfg(json_object* advObj, cnt_sys_adv_cfg* advCfgP, cnt_rf_link_cfg* rfLinkCfgP)
{
    if (advObj == nullptr || advCfgP == nullptr || rfLinkCfgP == nullptr) return -1;
    // The starting point is the stored configuration, not what the caller passed in; the previous
    // content of *advCfgP and *rfLinkCfgP is overwritten on success.
    cnt_sys_adv_cfg a = sys_cfg_get_adv_cfg_copy();
    cnt_rf_link_cfg l = *sys_cfg_get_rf_link_cfg();
    if (!read_scalars_head(advObj, &a)) return -1;

    // The stored actions go in as the seed; the link mask passed here is reset by the call.
    LinkSide open = {l.rf32ChannelDevOpenLink, l.rf32ChannelDevOpenAct, {}};
    if (!read_link_side(advObj, "rfDevOpenLink", true, &open, &a)) return -1;
    l.rf32ChannelDevOpenLink = open.link;
    l.rf32ChannelDevOpenAct = open.act;
    std::memcpy(l.rf32ChannelOpenLinkDelay, open.delay, sizeof open.delay);
    LinkSide close = {l.rf32ChannelDevCloseLink, l.rf32ChannelDevCloseAct, {}};
    if (!read_link_side(advObj, "rfDevCloseLink", false, &close, &a)) return -1;
    l.rf32ChannelDevCloseLink = close.link;
    l.rf32ChannelDevCloseAct = close.act;
    std::memcpy(l.rf32ChannelCloseLinkDelay, close.delay, sizeof close.delay);

    if (!read_scalars_mid(advObj, &a)) return -1;

    bool present = false;
    uint32_t ids = 0, acts = 0;
    // Cleared whether the array is there or not.
    if (!read_id_bits(advObj, "vx62rfDisableFlag", kRfIdCount, &present, &ids, nullptr)) return -1;
    // A missing array leaves ids unset or holding an earlier result, so present has to decide
    // before ids is used.
    l.vx62Rf32ChannelDisF = present ? ids : 0;
    if (!read_id_bits(advObj, "rfDevPrjLink", kRfIdCount, &present, &ids, nullptr)) return -1;
    // Here a missing array keeps the stored mask, and the two IO link arrays below follow the same
    // rule.
    if (present) l.rf32ChannelDevPrjLink = ids;
    if (!read_id_bits(advObj, "rfDevIoHighLink", kRfIdCount, &present, &ids, &acts)) return -1;
    if (present) {
        l.rf32ChannelDevIoHighLink = ids;
        l.rf32ChannelDevIoHighAct = acts;
    }
    if (!read_id_bits(advObj, "rfDevIoLowLink", kRfIdCount, &present, &ids, &acts)) return -1;
    if (present) {
        l.rf32ChannelDevIoLowLink = ids;
        l.rf32ChannelDevIoLowAct = acts;
    }

    for (const AdvField& f : panelOpts) read_optional(advObj, &a, f);
    int64_t v = 0;
    // The stored flag is the inverse of the key: 1 is stored as 0 and 0 as 1. Other values are
    // ignored and keep the stored flag.
    if (cfg_json_get_int(advObj, "enablePowerOffVoiceReminder", &v) && (v == 0 || v == 1)) {
        a.delayedVoiceReminderDis = v == 1 ? 0 : 1;
    }
    for (const AdvField& f : micOpts) read_optional(advObj, &a, f);
    read_optional(advObj, &a, forceBrdVolAdj);

    if (!read_id_bits(advObj, "lcdRfCtrl", kLcdRfIdCount, &present, &ids, nullptr)) return -1;
    // A missing array clears the mask. The cast loses nothing, since ids are limited to 15.
    a.rfLcdCtrl = static_cast<uint16_t>(present ? ids : 0);

    if (cfg_json_get_int(advObj, "micNum", &v) && (v == 1 || v == 2)) a.micNum = static_cast<uint8_t>(v);
    for (const AdvField& f : tailOpts) read_optional(advObj, &a, f);
    // Must precede the read, so that a message without the key ends with 0 and not with the stored
    // value.
    a.telnetDisable = 0;
    read_optional(advObj, &a, disableTelnet);

    *advCfgP = a;
    *rfLinkCfgP = l;
    return 0;
}

// Fills the caller's whole record from the store and then changes one field, so the other settings
// stay as stored. When "enable" is missing, the record is not touched.
int ParseSrvEleClockCfgJson(json_object* rootP, cnt_sys_adv_cfg* advCfgP)
{
    if (rootP == nullptr || advCfgP == nullptr) return -1;
    int64_t v = 0;
    if (!cfg_json_get_int(rootP, "enable", &v)) {
        PrintErrorLine("get ele clock cfg obj error\n");
        return -1;
    }
    *advCfgP = sys_cfg_get_adv_cfg_copy();
    // Inverted on the way in: a low byte of 1 stores 0, and another value such as 2 stores 1.
    advCfgP->elecClockDisFlag = static_cast<uint8_t>(v) == 1 ? 0 : 1;
    return 0;
}
