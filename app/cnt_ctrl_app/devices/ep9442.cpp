// The EP9442 HDMI switch: start-up programming, EDID loading, input selection,
// outputs, port power and signal state.
#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "lib/sys_services/sys_services.h"

namespace {

const uint8_t kRegCtrl = 0x40;
const uint8_t kRegEdidCtrl = 0x42;
const uint8_t kRegInputSel = 0x49;
const uint8_t kRegPort = 0x4A;
const uint8_t kRegEdidData = 0xFF;

int read_reg(uint8_t reg, uint8_t* value)
{
    return read_video_switch_i2c_reg(EP9442_I2C_ADDR, reg, value, 1);
}

void write_reg(uint8_t reg, uint8_t value)
{
    write_video_switch_i2c_reg(EP9442_I2C_ADDR, reg, &value, 1);
}

// Read, set or clear the bits of mask, write back.
int modify_reg(uint8_t reg, uint8_t mask, bool set)
{
    uint8_t v = 0;
    if (read_reg(reg, &v) != 0) return -1;
    v = static_cast<uint8_t>(set ? (v | mask) : (v & ~mask));
    write_reg(reg, v);
    return 0;
}

int select_input(int port, int shift)
{
    uint8_t v = 0;
    if (read_reg(kRegInputSel, &v) != 0) return -1;
    v = static_cast<uint8_t>((v & ~(3 << shift)) | ((port & 3) << shift));
    write_reg(kRegInputSel, v);
    return read_reg(kRegPort, &v);
}

uint8_t tx_mask(int which)
{
    switch (which) {
    case 0:
        return 0x40;
    case 1:
        return 0x80;
    case 2:
        return 0xC0;
    default:
        return 0;
    }
}

bool is_hdmi_board(eCntArchType a)
{
    return a == CNT_ARCH_TYPE_ALL_IN_PC || a == CNT_ARCH_TYPE_NEW_V30_VTX || a == CNT_ARCH_TYPE_ALL_IN_PC_V20;
}

// Boards where the built-in EDID setting chooses between display EDIDs and
// the default files.
bool edid_setting_applies()
{
    eCntArchType a = GetCntArchType();
    return (a == CNT_ARCH_TYPE_NEW_V30_VTX && GetCntHdmiHpdSt() == eOS_TRUE) || a == CNT_ARCH_TYPE_ALL_IN_PC_V20;
}

void load_file_into(const char* path, const int* ports, int count)
{
    uint8_t edid[HDMI_EDID_LEN];
    if (ReadHdmiEdidFile(path, edid) != 0) return;
    for (int i = 0; i < count; ++i) RefreshEp9442RxEdid(ports[i], edid, HDMI_EDID_LEN);
}

}  // namespace

int GetEp9442HdmiRxPortStatus(int port, int* signalOut)
{
    if (signalOut == nullptr || port < 0 || port > 3) return -1;
    uint8_t v = 0;
    if (read_reg(kRegPort, &v) != 0) return -1;
    *signalOut = (v >> port) & 1;
    return 0;
}

int Ep9442PriHdmiInputSelect(int port)
{
    return select_input(port, 0);
}

int Ep9442SecHdmiInputSelect(int port)
{
    return select_input(port, 2);
}

int Ep9442EnableTxPort(int which)
{
    uint8_t mask = tx_mask(which);
    return mask == 0 ? -1 : modify_reg(kRegPort, mask, true);
}

int Ep9442DisableTxPort(int which)
{
    uint8_t mask = tx_mask(which);
    return mask == 0 ? -1 : modify_reg(kRegPort, mask, false);
}

int Ep9442EnablePriTxPort()
{
    return Ep9442EnableTxPort(0);
}

int Ep9442EnableSecTxPort()
{
    return Ep9442EnableTxPort(1);
}

int Ep9442DisablePriTxPort()
{
    return Ep9442DisableTxPort(0);
}

int Ep9442DisableSecTxPort()
{
    return Ep9442DisableTxPort(1);
}

int Ep9442EnablePortPower(int port)
{
    if (port < 0 || port > 3) return -1;
    return modify_reg(kRegPort, static_cast<uint8_t>(1 << port), true);
}

int Ep9442DisablePortPower(int port)
{
    if (port < 0 || port > 3) return -1;
    return modify_reg(kRegPort, static_cast<uint8_t>(1 << port), false);
}

int Ep9442EnablePortEdid(int port)
{
    if (port < 0 || port > 3) return -1;
    return modify_reg(kRegEdidCtrl, static_cast<uint8_t>(1 << (port + 2)), true);
}

int Ep9442DisablePortEdid(int port)
{
    if (port < 0 || port > 3) return -1;
    return modify_reg(kRegEdidCtrl, static_cast<uint8_t>(1 << (port + 2)), false);
}

int RefreshEp9442RxEdid(int port, const uint8_t* data, int len)
{
    if (port < 0 || port > 3 || data == nullptr || len < 0 || len > HDMI_EDID_LEN) return -1;
    Ep9442DisablePortEdid(port);
    uint8_t ctrl = 0;
    if (read_reg(kRegEdidCtrl, &ctrl) != 0) return -1;
    write_reg(kRegEdidCtrl, static_cast<uint8_t>((ctrl & ~3) | port));
    bool loaded = false;
    for (int attempt = 0; attempt < 3 && !loaded; ++attempt) {
        uint8_t back[HDMI_EDID_LEN] = {};
        write_video_switch_i2c_reg(EP9442_I2C_ADDR, kRegEdidData, data, static_cast<uint16_t>(len));
        if (read_video_switch_i2c_reg(EP9442_I2C_ADDR, kRegEdidData, back, HDMI_EDID_LEN) == 0 &&
            memcmp(back, data, static_cast<size_t>(len)) == 0) {
            loaded = true;
        } else {
            PrintErrorLine("update ep9442 port edid fail, port:%d\n", port);
        }
    }
    Ep9442EnablePortEdid(port);
    return loaded ? 0 : -1;
}

int UpdateEp9442PortEdid(int port, const uint8_t* data, int len)
{
    if (port < 0 || port > 3 || len > HDMI_EDID_LEN) return -1;
    if (edid_setting_applies() && sys_cfg_get_cnt_embedid_cfg() != 0) return 0;
    return RefreshEp9442RxEdid(port, data, len);
}

void UpdateEp9442EdidInfo()
{
    if (!is_hdmi_board(GetCntArchType())) return;
    if (edid_setting_applies() && sys_cfg_get_cnt_embedid_cfg() == 0) return;
    int code = sys_cfg_get_vga_resolution();
    if (code < 0 || code >= 7) return;
    const int withAudio[] = {1};
    const int dependent[] = {0, 2};
    load_file_into(hdmi_solution_file[code], withAudio, 1);
    bool audio = sys_cfg_get_hdmi_audio_flag() != 0;
    load_file_into(audio ? hdmi_solution_file[code] : hdmi_no_audio_solution_file[code], dependent, 2);
}

void InitChipEp9442()
{
    Ep9442StartUp(sys_cfg_get_vga_resolution(), sys_cfg_get_hdmi_audio_flag() != 0 ? eOS_TRUE : eOS_FALSE);
}

void Ep9442StartUp(int code, eOsBool hdmiAudio)
{
    write_reg(kRegCtrl, 0x41);
    usleep(20);
    write_reg(0x41, 0x08);

    if (code < 0 || code >= 7) code = 0;
    bool audio = hdmiAudio == eOS_TRUE;
    const char* dependentFile = audio ? hdmi_solution_file[code] : hdmi_no_audio_solution_file[code];
    const int port3[] = {3};
    const int port1[] = {1};
    const int ports02[] = {0, 2};
    load_file_into(dependentFile, port3, 1);
    load_file_into(hdmi_solution_file[code], port1, 1);
    load_file_into(dependentFile, ports02, 2);

    write_reg(0x46, 0xE4);
    write_reg(0x48, 0x04);
    write_reg(kRegInputSel, 0xB0);
    write_reg(kRegPort, 0xE0);
    write_reg(0x43, 0x00);
    write_reg(0x45, 0x10);
    write_reg(0x50, 0x01);
    write_reg(kRegCtrl, 0x41);
    write_reg(0x4B, 0x66);
    const uint8_t r4c[3] = {0x04, 0xB7, 0x01};
    write_video_switch_i2c_reg(EP9442_I2C_ADDR, 0x4C, r4c, sizeof r4c);
    usleep(2000);
    const uint8_t r4d[2] = {0x00, 0x80};
    write_video_switch_i2c_reg(EP9442_I2C_ADDR, 0x4D, r4d, sizeof r4d);
    usleep(2000);
    write_reg(0x4F, 0xF0);
    usleep(2000);
}

int GetEp9442RxPortByPrjInputPort(int input)
{
    eCntArchType a = GetCntArchType();
    switch (input) {
    case 1:  // PC
        return 1;
    case 2:  // laptop
        if (a == CNT_ARCH_TYPE_NEW_V30_VTX) return 0;
        if (a == CNT_ARCH_TYPE_ALL_IN_PC_V20) return 2;
        return EP9442_PORT_NONE;
    case 3:  // video player
        return a == CNT_ARCH_TYPE_NEW_V30_VTX ? 2 : EP9442_PORT_NONE;
    default:
        return EP9442_PORT_NONE;
    }
}
