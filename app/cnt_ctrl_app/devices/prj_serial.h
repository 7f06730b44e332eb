// Projector, HDBaseT and clock serial ports: the projector port, the stored
// command writer, the HDBaseT receiver (DVT) protocol and the clock port.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "lib/records/records.h"

// Command slot of a projector command set.
typedef enum {
    ePRJ_CMD_OPEN = 0,
    ePRJ_CMD_CLOSE = 1,
    ePRJ_CMD_CHNN1 = 2,
    ePRJ_CMD_CHNN2 = 3,
    ePRJ_CMD_CHNN3 = 4,
    ePRJ_CMD_CHNN4 = 5,
} ePrjCmd;

typedef enum {
    ePRJ_TYPE_PRIMARY = 0,
    ePRJ_TYPE_SECONDARY = 1,  // the HDBaseT projector
} ePrjType;

// How the HDBaseT projector is reached (advanced settings).
typedef enum {
    ePRJ2_CTRL_INTF_TYPE_DVT842 = 0,
    ePRJ2_CTRL_INTF_TYPE_COM = 1,
    ePRJ2_CTRL_INTF_TYPE_RW315 = 2,
} ePrj2CtrlIntfType;

// What the decoder board's external port drives (advanced settings).
typedef enum {
    eEXT_COM_CTRL_TYPE_IDLE = 0,
    eEXT_COM_CTRL_TYPE_SEC_PRJ_TYPE = 1,
    eEXT_COM_CTRL_TYPE_THIRD_REC = 2,
    eEXT_COM_CTRL_TYPE_THIRD_AUD = 3,
} eExtComCtrlType;

typedef enum {
    eCNT_TO_DVT_CMD_CLOSE = 0,
    eCNT_TO_DVT_CMD_OPEN = 1,
    eCNT_TO_DVT_CMD_SWITCH_CHANNEL = 2,
    eCNT_TO_DVT_CMD_SCN_UP = 3,
    eCNT_TO_DVT_CMD_SCN_DOWN = 4,
    eCNT_TO_DVT_CMD_REQ_ST = 5,
} eCNT_TO_DVT_CMD;

constexpr int PRJ_BAUD_INDEX_MAX = 11;
// Rates of the settings' baud indexes 0..11.
extern const int Buad_Rate[PRJ_BAUD_INDEX_MAX + 1];

// ---- Line settings (pure) -------------------------------------------------------
typedef enum {
    ePRJ_TIO_OK = 0,
    ePRJ_TIO_BAD_BAUD = 1,    // index above 11: nothing changed
    ePRJ_TIO_BAD_PARITY = 2,  // parity code above 2: only the speed changed
} ePrjTioResult;

// Applies a baud index and parity code to tio as the projector port uses them:
// the speed from the baud table (600, 43000 and 56000 leave it as it is), then
// 8 data bits, 2 stop bits, the parity, raw input and output.
ePrjTioResult PrjSerialApplyLineSettings(struct termios* tio, uint8_t baudIdx, uint8_t parity);

// ---- DVT payload (pure) ---------------------------------------------------------
// Largest payload: N = 73, so 74 bytes.
constexpr size_t DVT_PAYLOAD_MAX = 74;

struct tDvtPayloadArgs {
    const projector_cmd* cmdSet;
    uint32_t scrollDelay;    // seconds
    uint32_t pwrOffDelay;    // seconds
    const uint8_t* chnSlot;  // slot of the current input (open, switch); null: none
};

// Builds the payload of one DVT command into out (at least DVT_PAYLOAD_MAX
// bytes): its length (N + 1), or -1 for an unknown command. A slot's length
// byte is cut to the command bytes that travel.
int DvtBuildPayload(int dvtCmd, const tDvtPayloadArgs& args, uint8_t* out);

// ---- Ports ----------------------------------------------------------------------
// Opens the projector port when it is not open. 0, or -1.
int CntCtrlInitPrjSerialPara();
// Applies the first projector's stored speed and parity to the open port.
void AdjustLocalPrjPara();
// Writes the first projector's stored command cmd (ePrjCmd). 0, or -1 when the
// port is closed.
int CntCtrlSendCmdToPrj(int cmd);
// Sends ePrjCmd cmd to projector prjId over the second-projector interface.
// 0, or -1.
int CntCtrlSendCmdToHdbtPrj(int prjId, int cmd);
// Sends one DVT command (eCNT_TO_DVT_CMD) for projector prjId. 0, or -1.
int CntCtrlSendHdbtPwrOnOffCmd(int prjId, int cmd);
// Sends "#uart id<devId> port<port> bypass=<0|1>" to the HDBaseT splitter
// through the decoder board's external port.
void SendCmdToHdbtSpliter(int devId, int port, int cmd);
// Sets a port up for the electric wall clock: raw, 19200 baud, 8 data bits,
// 1 stop bit, no parity. 0, or -1.
int CntCtrlInitEleClockSerial(int fd);

// The projector port's descriptor (-1 closed) and closing it (tests, reopen).
int PrjSerialFd();
void PrjSerialClose();
