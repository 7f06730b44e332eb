// The display state file: one JSON object, rewritten at every apply.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/media_sdk/rmoutput_internal.h"
#include "platform/sys/sys.h"

namespace {

// Makes a JSON string of a fixed-size character field. Reading stops at the terminator or after
// max bytes, so a field filled to the end without a terminator is not overrun.
std::string quoted(const char* s, size_t max)
{
    std::string out = "\"";
    for (size_t i = 0; i < max && s[i] != '\0'; ++i) {
        // Without the unsigned type, bytes from 0x80 up could be negative and would fall into the
        // control-character branch; this way they are copied unchanged.
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char b[8];
            snprintf(b, sizeof b, "\\u%04x", c);
            out += b;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// One output as a JSON object on a single line. The 15 numbers take at most 11 characters each,
// 165 in all, and the fixed text stays below 300, so the 640 bytes hold the longest result; a new
// field has to be checked against that room.
std::string output(const rmoutput_video_output& o)
{
    const rmoutput_forced_frame_info& f = o.frame_info;
    char b[640];
    snprintf(b, sizeof b,
             "{\"standard\": %u, \"output_enable_mask\": %u, \"disable_pixel_timer\": %u, "
             "\"use_digital_timing\": %u, \"hue\": %d, \"contrast\": %d, \"saturation_blue\": %d, "
             "\"saturation_red\": %d, \"force_mask\": %u, \"active_format_valid\": %u, \"active_format\": %u, "
             "\"frame_aspect_ratio\": [%u, %u], \"pixel_aspect_ratio\": [%u, %u]}",
             o.standard, o.output_enable_mask, o.disable_pixel_timer, o.use_digital_timing, o.hue, o.contrast,
             o.saturation_blue, o.saturation_red, f.ForceMask, f.active_format_valid, f.active_format,
             f.frame_aspect_ratio_X, f.frame_aspect_ratio_Y, f.pixel_aspect_ratio_X, f.pixel_aspect_ratio_Y);
    return b;
}

}  // namespace

namespace sdk {

// Builds the whole text in memory first, then writes it to a temporary file and renames that over
// the old one. A reader of display.json therefore finds either the previous state or the new one,
// not a half-written file.
int write_display_state(const rmoutput_hwlib& lib, const rmoutput_display_options& opt,
                        const rmoutput_display_config& conf)
{
    std::string json = "{\n  \"applies\": " + std::to_string(lib.applies) + ",\n  \"hd\": " + output(opt.hd) +
                       ",\n  \"sd\": " + output(opt.sd) + ",\n  \"hdmi\": {\"edid_force_filename\": " +
                       quoted(opt.hdmi.edid_force_filename, sizeof opt.hdmi.edid_force_filename) +
                       "},\n  \"cav_output_enable\": " + std::to_string(conf.cav.output_enable) +
                       ",\n  \"digital_color_space\": " + std::to_string(conf.digital_color_space) +
                       ",\n  \"target\": " + std::to_string(opt.resolution_target.target) +
                       ",\n  \"target_color_space\": " + std::to_string(opt.resolution_target.color_space) + "\n}\n";
    if (board_mkdirs("/run") != 0) return -1;
    std::string path = board_path("/run/display.json");
    // Kept in the same directory as the target, because rename cannot move a file across file
    // systems.
    std::string tmp = path + ".tmp";
    FILE* fp = fopen(tmp.c_str(), "wb");
    if (fp == nullptr) return -1;
    bool ok = fwrite(json.data(), 1, json.size(), fp) == json.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, since buffered data may only reach the disk here and a full disk can show up this late.
    ok = fclose(fp) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        // On failure the temporary file is removed and the previous display.json stays in place.
        unlink(tmp.c_str());
        return -1;
    }
    return 0;
}

}  // namespace sdk
