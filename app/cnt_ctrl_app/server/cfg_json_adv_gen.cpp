// Building "sysAdvCfg" and "ElecClockConfig".
#include "app/cnt_ctrl_app/server/cfg_json_adv.h"
#include "app/cnt_ctrl_app/server/cfg_json_adv_fields.h"
#include "app/cnt_ctrl_app/server/cfg_json_util.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/state_record.h"

namespace {

using namespace adv_keys;

// Ids 0 and 1 are never listed, so a mask of 0x3 is non-zero and still produces its key, with an
// empty array.
constexpr int kFirstListedRfId = 2;
// Matches the 32 bits of the masks and keeps every shift below the width of the type.
constexpr int kRfIdCount = 32;

bool add_value(json_object* obj, const cnt_sys_adv_cfg* a, const AdvField& f)
{
    return cfg_json_add_int(obj, f.key, adv_field_get(a, f));
}

// Turns any non-zero stored byte into 1, so a stored 255 is reported as 1; add_value would report
// 255.
bool add_flag(json_object* obj, const cnt_sys_adv_cfg* a, const AdvField& f)
{
    return cfg_json_add_int(obj, f.key, adv_field_get(a, f) != 0 ? 1 : 0);
}

// N is deduced from the table, so entries added there are picked up without a count to maintain.
template <size_t N>
bool add_values(json_object* obj, const cnt_sys_adv_cfg* a, const AdvField (&fields)[N])
{
    bool ok = true;
    // The &= does not short-circuit: later fields are still added after a failure, and the failure
    // stays in the result.
    for (const auto& f : fields) ok &= add_value(obj, a, f);
    return ok;
}

// Per-id data of an RF array element besides "id".
struct RfElemData {
    // Indexed by RF id, not by position in the output, so it needs an entry for each id up to 31.
    const uint8_t* delays;  // "delay" when not null
    uint32_t actMask;       // "action"
    // A separate flag is needed because an actMask of 0 is a valid value, meaning action 0 for
    // each listed id.
    bool hasAction;
};

// The ids 2 to 31 of mask as an array, when mask is non-zero.
bool add_rf_array(json_object* obj, const char* key, uint32_t mask, const RfElemData& d)
{
    // An empty mask leaves the key out altogether and counts as success.
    if (mask == 0) return true;
    json_object* arr = json_object_new_array();
    // From here on the array belongs to obj, so later failures only return false and the caller's
    // release of obj frees it too.
    if (!cfg_json_add(obj, key, arr)) return false;
    for (int id = kFirstListedRfId; id < kRfIdCount; ++id) {
        if ((mask & (1u << id)) == 0) continue;
        json_object* e = json_object_new_object();
        if (e == nullptr) return false;
        // Appended before it is filled, so the element needs its own release only when the append
        // itself fails.
        if (json_object_array_add(arr, e) != 0) {
            json_object_put(e);
            return false;
        }
        bool ok = cfg_json_add_int(e, "id", id);
        if (d.delays != nullptr) ok &= cfg_json_add_int(e, "delay", d.delays[id]);
        // With actMask 0x14, id 4 gets action 1 and a listed id 3 gets 0.
        if (d.hasAction) ok &= cfg_json_add_int(e, "action", (d.actMask >> id) & 1);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// The caller owns the returned object and must release it. Null means a null argument or a failed
// step; a partly filled object is never returned.
json_object* GenDevAdvCfgJson(const cnt_sys_adv_cfg* advCfgP, const cnt_rf_link_cfg* rfLinkCfgP)
{
    if (advCfgP == nullptr || rfLinkCfgP == nullptr) return nullptr;
    const cnt_sys_adv_cfg* a = advCfgP;
    const cnt_rf_link_cfg& l = *rfLinkCfgP;
    json_object* obj = json_object_new_object();
    if (obj == nullptr) return nullptr;
    // Failures are collected here and tested once at the end, which keeps the key order readable
    // as one list.
    bool ok = true;
    ok &= add_value(obj, a, extPwrDelay);
    ok &= add_value(obj, a, eleLockDelay);
    ok &= add_value(obj, a, vx62lcdDelay);
    ok &= add_value(obj, a, icPowerOffDelay);
    ok &= add_flag(obj, a, extPwrLinkBrd);
    ok &= add_rf_array(obj, "rfDevOpenLink", l.rf32ChannelDevOpenLink,
                       {l.rf32ChannelOpenLinkDelay, l.rf32ChannelDevOpenAct, true});
    ok &= add_rf_array(obj, "rfDevCloseLink", l.rf32ChannelDevCloseLink,
                       {l.rf32ChannelCloseLinkDelay, l.rf32ChannelDevCloseAct, true});
    ok &= add_value(obj, a, preSignalSrc);
    ok &= add_flag(obj, a, vx62PrjCtrl);
    ok &= add_flag(obj, a, audSwitchEnFlag);
    ok &= add_value(obj, a, linkPwrType);
    ok &= add_value(obj, a, elelockLevel);
    ok &= add_value(obj, a, igmpVer);
    ok &= add_value(obj, a, ampType);
    ok &= add_values(obj, a, videoAndIntf);
    ok &= add_value(obj, a, langDis);
    ok &= add_value(obj, a, pwrOffLockTime);
    ok &= add_value(obj, a, pwrOnLockTime);
    ok &= cfg_json_add_str(obj, "phone", cfg_gb_field_to_utf(a->phone, sizeof a->phone, sizeof a->phone));
    ok &= add_values(obj, a, panelOpts);
    ok &= add_values(obj, a, micOpts);
    // The reminder flag is stored inverted; other stored values are not reported.
    if (a->delayedVoiceReminderDis == 0 || a->delayedVoiceReminderDis == 1) {
        ok &= cfg_json_add_int(obj, "enablePowerOffVoiceReminder", a->delayedVoiceReminderDis == 0 ? 1 : 0);
    }
    ok &= add_value(obj, a, forceBrdVolAdj);
    // This array and the next carry ids alone, without "delay" or "action".
    ok &= add_rf_array(obj, "vx62rfDisableFlag", l.vx62Rf32ChannelDisF, {nullptr, 0, false});
    ok &= add_rf_array(obj, "rfDevPrjLink", l.rf32ChannelDevPrjLink, {nullptr, 0, false});
    ok &= add_rf_array(obj, "rfDevIoHighLink", l.rf32ChannelDevIoHighLink, {nullptr, l.rf32ChannelDevIoHighAct, true});
    ok &= add_rf_array(obj, "rfDevIoLowLink", l.rf32ChannelDevIoLowLink, {nullptr, l.rf32ChannelDevIoLowAct, true});
    ok &= add_value(obj, a, micNum);
    ok &= add_values(obj, a, tailOpts);
    ok &= add_value(obj, a, disableTelnet);
    if (!ok) {
        json_object_put(obj);
        return nullptr;
    }
    return obj;
}

json_object* GenEleClockCfgJson()
{
    json_object* obj = json_object_new_object();
    if (obj != nullptr) {
        bool ok = cfg_json_add_str(obj, "primative", "ElecClockConfig");
        // The store keeps a disable flag while the JSON speaks of enabling, so a stored 0 is sent
        // as 1.
        ok &= cfg_json_add_int(obj, "enable", sys_cfg_get_ele_clock_cfg_disable_flag() == 0 ? 1 : 0);
        if (!ok) {
            json_object_put(obj);
            obj = nullptr;
        }
    }
    // Called after the flag has been read, so the answer shows the flag as it was before this
    // call. It also runs when building the object failed.
    sys_cfg_default_ele_clock_state_proc();
    return obj;
}
