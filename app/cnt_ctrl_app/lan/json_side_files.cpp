/*
 * Turns settings records into JSON text files for the web pages. Each entry point copies the
 * record, builds the whole text in memory and hands it to one writer, so a file is never composed
 * piecemeal on disk. A null record writes nothing, and a failed write is only printed, so callers
 * do not learn of it.
 */
#include "app/cnt_ctrl_app/lan/json_side_files.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr int kRfFirstChannel = 2;
constexpr int kRfLastChannel = 31;
constexpr int kRfLastOldChannel = 15;
constexpr uint8_t kMaxSensors = 8;
constexpr int kMicBands = 6;

void write_text(const char* path, const std::string& text)
{
    // The extra byte is the string's own terminating zero, which becomes part of the file.
    if (cnt_write_file(path, text.c_str(), text.size() + 1) != 0) {
        PrintErrorLine("Error, cannot open %s for writing.\n", path);
    }
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 255 characters, so it is used for single entries and the caller joins them
// into the full text.
std::string format(const char* fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

unsigned bit(uint32_t map, int i)
{
    return (map >> i) & 1u;
}

// Sixteen digits: seven bytes of the channel, then an unused one.
std::string rf_channel_entry(const cnt_rf_link_cfg& c, int i)
{
    // Four flags, two delays of two digits each, six flags and the fixed 00 make 4 + 4 + 6 + 2 =
    // 16 digits. A delay of 10 is written 0a; the padding keeps the later flags at their places,
    // and a delay above 255 would shift them.
    return format("\"%d\":\"%x%x%x%x%02x%02x%x%x%x%x%x%x00\",", i, bit(c.vx62Rf32ChannelDisF, i),
                  bit(c.rf32ChannelDevOpenLink, i), bit(c.rf32ChannelDevOpenAct, i), bit(c.rf32ChannelDevCloseLink, i),
                  c.rf32ChannelOpenLinkDelay[i], c.rf32ChannelCloseLinkDelay[i], bit(c.rf32ChannelDevCloseAct, i),
                  bit(c.rf32ChannelDevPrjLink, i), bit(c.rf32ChannelDevIoHighLink, i),
                  bit(c.rf32ChannelDevIoHighAct, i), bit(c.rf32ChannelDevIoLowLink, i),
                  bit(c.rf32ChannelDevIoLowAct, i));
}

std::string rf_link_text(const cnt_rf_link_cfg& c, int last)
{
    std::string text = "{\"ifconfig\":{";
    for (int i = kRfFirstChannel; i <= last; ++i) text += rf_channel_entry(c, i);
    return text + "}}";
}

// A value stored in tenths: whole numbers without a decimal.
std::string tenths(const char* key, long v)
{
    // 120 becomes "12", 125 becomes "12.5" and -35 becomes "-3.5".
    if (v % 10 == 0) return format("\"%s\":\"%ld\",", key, v / 10);
    return format("\"%s\":\"%.1f\",", key, static_cast<double>(v) / 10.0);
}

}  // namespace

void ParseRfLinkCfgToJson(const cnt_rf_link_cfg* rfLinkCfg)
{
    if (rfLinkCfg == nullptr) return;
    // Both files are built from this one copy, so they agree even if the caller's record changes
    // between the two writes.
    const cnt_rf_link_cfg c = *rfLinkCfg;
    write_text(REC_PATH_RF32_LINK_JSON, rf_link_text(c, kRfLastChannel));
    write_text(REC_PATH_RF_LINK_JSON, rf_link_text(c, kRfLastOldChannel));
}

void ParseSrvSensorsCfgToJson(const envpara_table_cfg_Typedef* srvSensorsCfg)
{
    if (srvSensorsCfg == nullptr) return;
    const envpara_table_cfg_Typedef c = *srvSensorsCfg;
    std::string text = "{\"envpara_cfg\":[";
    // The stored count is limited to 8 before it indexes the array; a count of 0 gives an empty
    // list.
    const uint8_t n = c.envparaSensorNum < kMaxSensors ? c.envparaSensorNum : kMaxSensors;
    for (uint8_t i = 0; i < n; ++i) {
        const envpara_cfg_Typedef& s = c.envparaCfg[i];
        text += format("{\"manufacturer\":\"%d\",\"sensorType\":\"%d\",\"addrCode\":\"%d\",\"baudRate\":\"%d\",},",
                       s.manufacturer, s.sensorType, s.addrCode, s.baudRate);
    }
    text += format("],\"enableEnvapara\":\"%d\"},", c.enableEnvpara);
    write_text(REC_PATH_ENV_PARA_JSON, text);
}

void ParseSrv5gMicCfgToJson(const cnt_5g_mic_cfg* micCfgP)
{
    if (micCfgP == nullptr) return;
    const cnt_5g_mic_cfg c = *micCfgP;
    // This flag comes from the store, not from the record passed in, so a caller changing both
    // must update the store first.
    std::string text = format("{\"ffp_enable\":%d,\"dsp_eq_cfg\":[", sys_get_5g_mic_ffp_enable());
    for (int i = 0; i < kMicBands; ++i) {
        const dspeq_band_cfg& b = c.bandCfg[i];
        // The comma goes before each band but the first, so the list has none after its last band;
        // the one inside each band comes from tenths.
        if (i != 0) text += ",";
        text += format("{\"id\":\"%d\",\"enable\":\"%d\",\"type\":\"%d\",\"frequency\":\"%d\",", i, b.enable, b.type,
                       b.frequency);
        text += tenths("gain", b.gain) + tenths("q", b.q) + "}";
    }
    write_text(REC_PATH_MIC_PARA_JSON, text + "]}");
}
