/*
 * Builds the JSON text of the name lists in memory and then writes it out in one call.
 * GenRfModeNameText strings together up to three lists through append_items, and
 * ParseSrvRfModeNameCfgToJson hands the finished text to cnt_write_file. The mode list is part of
 * every text, while the brightness and channel lists depend on their recvFlag.
 */
#include "app/cnt_ctrl_app/store/rf_mode_name_file.h"

#include "app/cnt_ctrl_app/store/json_fields.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "lib/sys_services/sys_services.h"

namespace {

const char* const kModeNameFile = "/opt/smp86xx/config/rfAirModelJsonCfg";
constexpr size_t kNameField = 32;

// ",\"key\":[" and the four items {"id":n,"name":"..."}, then "]"; the mode
// list opens without the leading comma.
void append_items(std::string* out, const char* head, const char* const names[4])
{
    *out += head;
    // Ids count from 1: names[0] goes out as id 1, which ParseRfNameListJson puts back into
    // names[0] on reading.
    for (int i = 0; i < 4; ++i) {
        if (i != 0) *out += ",";
        *out += "{\"id\":" + std::to_string(i + 1) + ",\"name\":\"" + json_escape_text(names[i], kNameField) + "\"}";
    }
    *out += "]";
}

}  // namespace

std::string GenRfModeNameText(const tRfDevCfg& cfg)
{
    std::string text = "{\"primative\":\"ACModeConfig\"";
    const tRfAirModelCfg& m = cfg.modeCfg;
    const char* const modes[4] = {m.airModelName1, m.airModelName2, m.airModelName3, m.airModelName4};
    append_items(&text, ",\"items\":[", modes);
    const tRfBrightnessCfg& b = cfg.brightnessCfg;
    // Without a received table the key is left out altogether, and ParseSrvDevRfModeCfgJson then
    // reads the flag back as 0.
    if (b.recvFlag == 1) {
        const char* const names[4] = {b.brightnessName1, b.brightnessName2, b.brightnessName3, b.brightnessName4};
        append_items(&text, ",\"brightness\":[", names);
    }
    const tRfChannelCfg& c = cfg.channelCfg;
    if (c.recvFlag == 1) {
        const char* const names[4] = {c.channelName1, c.channelName2, c.channelName3, c.channelName4};
        append_items(&text, ",\"channels\":[", names);
    }
    text += "}";
    return text;
}

void ParseSrvRfModeNameCfgToJson(const tRfDevCfg* rfDevCfgP)
{
    if (rfDevCfgP == nullptr) return;
    const std::string text = GenRfModeNameText(*rfDevCfgP);
    // A failed write is only logged; the caller gets no result.
    if (cnt_write_file(kModeNameFile, text.c_str(), text.size() + 1) != 0) {
        PrintErrorLine("Error, cannot open %s for writing.\n", kModeNameFile);
    }
}
