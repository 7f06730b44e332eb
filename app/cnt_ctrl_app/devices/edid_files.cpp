// The default EDID files, one per output resolution, with and without audio.
#include <cstdio>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "platform/sys/sys.h"

const char* const hdmi_solution_file[7] = {
    "/opt/smp86xx/usr/etc/hdmi1080.bin", "/opt/smp86xx/usr/etc/hdmi1600.bin", "/opt/smp86xx/usr/etc/hdmi1440.bin",
    "/opt/smp86xx/usr/etc/hdmi1366.bin", "/opt/smp86xx/usr/etc/hdmi1280.bin", "/opt/smp86xx/usr/etc/hdmi1024.bin",
    "/opt/smp86xx/usr/etc/hdmi800.bin",
};

const char* const hdmi_no_audio_solution_file[7] = {
    "/opt/smp86xx/usr/etc/hdmi1080_no_audio.bin", "/opt/smp86xx/usr/etc/hdmi1600_no_audio.bin",
    "/opt/smp86xx/usr/etc/hdmi1440_no_audio.bin", "/opt/smp86xx/usr/etc/hdmi1366_no_audio.bin",
    "/opt/smp86xx/usr/etc/hdmi1280_no_audio.bin", "/opt/smp86xx/usr/etc/hdmi1024_no_audio.bin",
    "/opt/smp86xx/usr/etc/hdmi800_no_audio.bin",
};

int ReadHdmiEdidFile(const char* path, uint8_t* buffer)
{
    if (path == nullptr || buffer == nullptr) return -1;
    FILE* f = fopen(board_path(path).c_str(), "rb");
    if (f == nullptr) return -1;
    size_t n = fread(buffer, 1, HDMI_EDID_LEN, f);
    fclose(f);
    return n == HDMI_EDID_LEN ? 0 : -1;
}

int GetDefHdmiEdidInfo(uint8_t* buffer, int input)
{
    int code = sys_cfg_get_vga_resolution();
    if (buffer == nullptr || code < 0 || code >= 7) return -1;
    bool audio = input == 2 /* ePRJ_INPUT_TYPE_LAPTOP */ || sys_cfg_get_hdmi_audio_flag() != 0;
    return ReadHdmiEdidFile(audio ? hdmi_solution_file[code] : hdmi_no_audio_solution_file[code], buffer);
}
