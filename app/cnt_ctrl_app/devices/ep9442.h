// The EP9442 HDMI switch (boards 3, 4 and 5) and the default EDID files.
#pragma once

#include <cstdint>

#include "platform/vos/vos.h"

constexpr uint8_t EP9442_I2C_ADDR = 0x6C;  // 7-bit, I2C bus 0
constexpr int EP9442_PORT_NONE = 4;
constexpr int HDMI_EDID_LEN = 256;

// EDID file names by output resolution code (0..6).
extern const char* const hdmi_solution_file[7];
extern const char* const hdmi_no_audio_solution_file[7];

void InitChipEp9442();
// The start-up programming for an output resolution code and HDMI audio setting.
void Ep9442StartUp(int code, eOsBool hdmiAudio);
int GetEp9442HdmiRxPortStatus(int port, int* signalOut);
int Ep9442PriHdmiInputSelect(int port);
int Ep9442SecHdmiInputSelect(int port);
int Ep9442EnableTxPort(int which);
int Ep9442DisableTxPort(int which);
int Ep9442EnablePriTxPort();
int Ep9442EnableSecTxPort();
int Ep9442DisablePriTxPort();
int Ep9442DisableSecTxPort();
int Ep9442EnablePortPower(int port);
int Ep9442DisablePortPower(int port);
int Ep9442EnablePortEdid(int port);
int Ep9442DisablePortEdid(int port);
// 0; -1 when register 0x42 cannot be read, for a port above 3, a length above
// 256, or an EDID that read back different three times (the port's EDID is
// enabled again in that case).
int RefreshEp9442RxEdid(int port, const uint8_t* data, int len);
int UpdateEp9442PortEdid(int port, const uint8_t* data, int len);
void UpdateEp9442EdidInfo();
// 256 bytes into buffer; 0, or -1 for a resolution code of 7 or more or a file
// that does not open or is short.
int GetDefHdmiEdidInfo(uint8_t* buffer, int input);
int GetEp9442RxPortByPrjInputPort(int input);

// Reads an EDID file (board path) of 256 bytes; 0 or -1.
int ReadHdmiEdidFile(const char* path, uint8_t* buffer);
