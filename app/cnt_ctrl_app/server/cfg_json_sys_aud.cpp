// "system" and "audio" of the "Config" message: bits and bytes of the main
// settings record.
#include <cstdio>

#include "app/cnt_ctrl_app/server/cfg_json_config.h"
#include "app/cnt_ctrl_app/server/cfg_json_util.h"
#include "lib/sys_services/sys_services.h"

namespace {

int bit_of(uint8_t v, int bit)
{
    return (v >> bit) & 1;
}

// Changes one bit and keeps the other seven, which hold unrelated settings in the packed bytes:
// clearing bit 4 of 0x30 gives 0x20.
void put_bit(uint8_t* v, int bit, bool on)
{
    if (on) {
        *v = static_cast<uint8_t>(*v | (1u << bit));
    } else {
        *v = static_cast<uint8_t>(*v & ~(1u << bit));
    }
}

// A required key: false (with its error line) when missing.
bool need(json_object* obj, const char* what, const char* key, int64_t* out)
{
    if (cfg_json_get_int(obj, key, out)) return true;
    PrintErrorLine("get %s %s obj error\n", what, key);
    return false;
}

// A stored volume of 64 or more is a marker for keeping the volume, not a level, which leaves 0 to
// 63 for real levels. ParseDevSubAudCfg() writes 255 as the marker.
bool is_keep_vol(uint8_t vol)
{
    return vol >= 64;
}

}  // namespace

json_object* GenDevSubSysCfgJson(const central_ctrl_cfg* cfgP)
{
    if (cfgP == nullptr) return nullptr;
    json_object* obj = json_object_new_object();
    if (obj == nullptr) return nullptr;
    bool ok = true;
    // Two values share system_cfg: the low four bits are "enable", the high four
    // "deviceStartType". 0x31 gives enable 1 and start type 3.
    ok &= cfg_json_add_int(obj, "enable", cfgP->system_cfg & 0x0F);
    ok &= cfg_json_add_int(obj, "deviceStartType", cfgP->system_cfg >> 4);
    ok &= cfg_json_add_int(obj, "deviceLinkProjector", bit_of(cfgP->external_amp_cfg, 4));
    ok &= cfg_json_add_int(obj, "deviceLinkComputer", bit_of(cfgP->external_amp_cfg, 5));
    ok &= cfg_json_add_int(obj, "deviceLinkMic", bit_of(cfgP->external_amp_cfg, 6));
    ok &= cfg_json_add_int(obj, "deviceLinkProjector2", bit_of(cfgP->external_amp_cfg, 7));
    ok &= cfg_json_add_int(obj, "presetHDMIRatio", bit_of(cfgP->reserved2, 7));
    ok &= cfg_json_add_int(obj, "HDMIRatioType", cfgP->vga_resolution);
    // This flag is stored inverted: a clear bit 0 is reported as 1. ParseDevSubSysCfg() inverts it
    // again when reading.
    ok &= cfg_json_add_int(obj, "buildInHDMIAudio", bit_of(cfgP->reserved2, 0) ? 0 : 1);
    ok &= cfg_json_add_int(obj, "audoDectDelay", cfgP->brdcast_turnoff_delay);
    ok &= cfg_json_add_int(obj, "AngBrdEnable", bit_of(cfgP->auto_brdcast_cfg, 0));
    ok &= cfg_json_add_int(obj, "brightEnFlag", bit_of(cfgP->reserved2, 1));
    // The adds above all run even after a failure, so a single check here decides whether the
    // object is returned or dropped.
    if (!ok) {
        json_object_put(obj);
        return nullptr;
    }
    return obj;
}

json_object* GenDevAudoCfgJson(const central_ctrl_cfg* cfgP)
{
    if (cfgP == nullptr) return nullptr;
    json_object* obj = json_object_new_object();
    if (obj == nullptr) return nullptr;
    bool ok = true;
    // Sources 1 to 4 are fixed choices. Any other value, including the 0 stored by
    // ParseDevSubAudCfg(), is reported with the keep flag set. Both branches send the same two
    // keys, in a different order.
    if (cfgP->default_av_src >= 1 && cfgP->default_av_src <= 4) {
        ok &= cfg_json_add_int(obj, "prjSignalSrc", cfgP->default_av_src);
        ok &= cfg_json_add_int(obj, "keepSrcChannelConfig", 0);
    } else {
        ok &= cfg_json_add_int(obj, "keepSrcChannelConfig", 1);
        ok &= cfg_json_add_int(obj, "prjSignalSrc", cfgP->default_av_src);
    }
    ok &= cfg_json_add_int(obj, "mainAudTreble", cfgP->audio_treble);
    ok &= cfg_json_add_int(obj, "mainAudBass", cfgP->audio_bass);
    // The marker never goes out as a level: a stored 255 gives volume 0 with keep flag 1, while 40
    // gives volume 40 with keep flag 0. The microphone volume follows the same rule.
    ok &= cfg_json_add_int(obj, "mainAudVol", is_keep_vol(cfgP->default_audio_vol) ? 0 : cfgP->default_audio_vol);
    ok &= cfg_json_add_int(obj, "keepAudConfig", is_keep_vol(cfgP->default_audio_vol) ? 1 : 0);
    ok &= cfg_json_add_int(obj, "mainAudGain", cfgP->audio_amp);
    ok &= cfg_json_add_int(obj, "micAudTreble", cfgP->mic_treble);
    ok &= cfg_json_add_int(obj, "micAudBass", cfgP->mic_bass);
    ok &= cfg_json_add_int(obj, "micAudVol", is_keep_vol(cfgP->default_mic_vol) ? 0 : cfgP->default_mic_vol);
    ok &= cfg_json_add_int(obj, "keepMicConfig", is_keep_vol(cfgP->default_mic_vol) ? 1 : 0);
    ok &= cfg_json_add_int(obj, "micAudGain", cfgP->mic_amp);
    ok &= cfg_json_add_int(obj, "pantomPowerMic1On", bit_of(cfgP->reserved2, 3));
    ok &= cfg_json_add_int(obj, "pantomPowerMic2On", bit_of(cfgP->reserved2, 4));
    ok &= cfg_json_add_int(obj, "dspEnFlag", bit_of(cfgP->reserved2, 2));
    // auto_brdcast_cfg packs "AngBrdEnable" in bit 0, the first gain in bits 2 to 4 and the second
    // in bits 5 to 7. 0xAD gives enable 1, gain 3 and gain 5.
    ok &= cfg_json_add_int(obj, "wireMic1Gain", (cfgP->auto_brdcast_cfg >> 2) & 7);
    ok &= cfg_json_add_int(obj, "wireMic2Gain", (cfgP->auto_brdcast_cfg >> 5) & 7);
    ok &= cfg_json_add_int(obj, "broadcastVol", cfgP->brd_vol);
    // A constant, with no field of the record behind it; ParseDevSubAudCfg() does not read this
    // key.
    ok &= cfg_json_add_int(obj, "micEnhanceSrc", 0);
    if (!ok) {
        json_object_put(obj);
        return nullptr;
    }
    return obj;
}

// Updates the record key by key and stops at the first missing required key, so after -1 the
// earlier keys are already stored. "enable" is not read here.
int ParseDevSubSysCfg(json_object* sysObj, central_ctrl_cfg* cfgP)
{
    if (sysObj == nullptr || cfgP == nullptr) return -1;
    int64_t v = 0;
    if (!need(sysObj, "sub", "deviceStartType", &v)) return -1;
    // Only the high four bits are replaced, which preserves "enable": 0x31 with a start type of 2
    // becomes 0x21.
    cfgP->system_cfg = static_cast<uint8_t>((cfgP->system_cfg & 0x0F) | ((v & 0x0F) << 4));
    // The four link flags, bits 4 to 7 of external_amp_cfg.
    static const struct {
        const char* key;
        int bit;
    } links[] = {
        {"deviceLinkProjector", 4}, {"deviceLinkProjector2", 7}, {"deviceLinkComputer", 5}, {"deviceLinkMic", 6}};
    for (const auto& l : links) {
        if (!need(sysObj, "sub", l.key, &v)) return -1;
        put_bit(&cfgP->external_amp_cfg, l.bit, v != 0);
    }
    if (!need(sysObj, "sub", "presetHDMIRatio", &v)) return -1;
    put_bit(&cfgP->reserved2, 7, v != 0);
    // The one optional key here; when it is missing, vga_resolution keeps its value.
    if (cfg_json_get_int(sysObj, "HDMIRatioType", &v)) cfgP->vga_resolution = static_cast<uint8_t>(v);
    if (!need(sysObj, "sub", "buildInHDMIAudio", &v)) return -1;
    // Inverted on purpose to match GenDevSubSysCfgJson(): a JSON 1 clears the bit and a 0 sets it.
    put_bit(&cfgP->reserved2, 0, v == 0);
    if (!need(sysObj, "sub", "AngBrdEnable", &v)) return -1;
    put_bit(&cfgP->auto_brdcast_cfg, 0, v != 0);
    if (!need(sysObj, "sub", "audoDectDelay", &v)) return -1;
    cfgP->brdcast_turnoff_delay = static_cast<uint32_t>(v);
    if (!need(sysObj, "sub", "brightEnFlag", &v)) return -1;
    put_bit(&cfgP->reserved2, 1, v != 0);
    return 0;
}

// Reads the source, the main and microphone groups, then the packed flags and gains. As in
// ParseDevSubSysCfg(), values stored before a missing key stay in the record.
int ParseDevSubAudCfg(json_object* audObj, central_ctrl_cfg* cfgP)
{
    if (audObj == nullptr || cfgP == nullptr) return -1;
    int64_t v = 0;
    if (!need(audObj, "aud", "keepSrcChannelConfig", &v)) return -1;
    if (v != 0) {
        // 0 lies outside 1 to 4, so GenDevAudoCfgJson() reports it as keep again. "prjSignalSrc"
        // is not required in this case.
        cfgP->default_av_src = 0;
    } else {
        if (!need(audObj, "aud", "prjSignalSrc", &v)) return -1;
        cfgP->default_av_src = static_cast<uint8_t>(v);
    }
    // Treble, bass and gain, then the volume with its keep flag: main, then mic.
    struct ByteKey {
        const char* key;
        uint8_t* field;
    };
    // Reads one group and returns false once need() has printed the missing key. The array is
    // taken by reference to keep its length of three for the range loop.
    auto readGroup = [&](const ByteKey(&tone)[3], const char* keepKey, const char* volKey, uint8_t* vol) {
        for (const auto& t : tone) {
            if (!need(audObj, "aud", t.key, &v)) return false;
            *t.field = static_cast<uint8_t>(v);
        }
        if (!need(audObj, "aud", keepKey, &v)) return false;
        // With the keep flag set, the volume key is not looked at and may be missing. The 255
        // stored instead satisfies is_keep_vol().
        if (v != 0) {
            *vol = 255;
            return true;
        }
        if (!need(audObj, "aud", volKey, &v)) return false;
        *vol = static_cast<uint8_t>(v);
        return true;
    };
    const ByteKey mainTone[3] = {
        {"mainAudTreble", &cfgP->audio_treble}, {"mainAudBass", &cfgP->audio_bass}, {"mainAudGain", &cfgP->audio_amp}};
    const ByteKey micTone[3] = {
        {"micAudTreble", &cfgP->mic_treble}, {"micAudBass", &cfgP->mic_bass}, {"micAudGain", &cfgP->mic_amp}};
    if (!readGroup(mainTone, "keepAudConfig", "mainAudVol", &cfgP->default_audio_vol)) return -1;
    if (!readGroup(micTone, "keepMicConfig", "micAudVol", &cfgP->default_mic_vol)) return -1;
    if (!need(audObj, "aud", "pantomPowerMic1On", &v)) return -1;
    put_bit(&cfgP->reserved2, 3, v != 0);
    if (!need(audObj, "aud", "pantomPowerMic2On", &v)) return -1;
    put_bit(&cfgP->reserved2, 4, v != 0);
    if (!need(audObj, "aud", "wireMic1Gain", &v)) return -1;
    // Mask 0x1C clears bits 2 to 4 before the new gain goes in, so the other settings in the byte
    // survive: 0xAD with gain 6 becomes 0xB9.
    cfgP->auto_brdcast_cfg = static_cast<uint8_t>((cfgP->auto_brdcast_cfg & ~0x1Cu) | ((v & 7) << 2));
    if (!need(audObj, "aud", "wireMic2Gain", &v)) return -1;
    // Same step for bits 5 to 7. The value is first cut to three bits, so it cannot spill out of
    // the byte.
    cfgP->auto_brdcast_cfg = static_cast<uint8_t>((cfgP->auto_brdcast_cfg & ~0xE0u) | ((v & 7) << 5));
    if (!need(audObj, "aud", "broadcastVol", &v)) return -1;
    cfgP->brd_vol = static_cast<uint8_t>(v);
    if (!need(audObj, "aud", "dspEnFlag", &v)) return -1;
    put_bit(&cfgP->reserved2, 2, v != 0);
    return 0;
}
