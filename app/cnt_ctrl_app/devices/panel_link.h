// Panel serial link: the panel model, the link state, the single writer and
// the receive task with its 19200/115200 supervision.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/state_links.h"
#include "platform/vos/vos.h"

typedef enum {
    PANEL_TYPE_WITHOUT_LCD = 0,
    PANEL_TYPE_WITH_LCD = 1,
    PANEL_TYPE_REACH = 2,
    PANEL_TYPE_STM32_SWITCH = 3,
    PANEL_TYPE_ALL_IN_PC_V20 = 3,
    PANEL_TYPE_WITH_VX63 = 4,
    PANEL_TYPE_MAX = 5,
} ePanelType;

// Largest payload (N plus the N bytes after it) that goes on the wire.
constexpr uint32_t PANEL_PAYLOAD_MAX = 255;
// Read timing of the panel port: a read returns with nothing after this many
// tenths of a second of silence.
constexpr int PANEL_READ_TIMEOUT_DS = 10;
// Unanswered keep-alive queries before the link falls back to 19200.
constexpr uint8_t PANEL_QUERY_LIMIT = 5;

// ---- Writer --------------------------------------------------------------
// Frames and writes one payload (p_dat points at N, dat_len is N + 1) under
// MutexCtrlPanel. A payload over PANEL_PAYLOAD_MAX bytes, or a closed port,
// sends nothing.
void CntCtrlSendCmdToCtrlPanel(const uint8_t* p_dat, uint32_t dat_len);

// ---- Link state getters (IP-intercom support: store/state_links.h) ---------
ePanelType GetPanelType();
// The panel reported the LCD model (type 1).
eOsBool PanelIsLcdPanelType();
eOsBool PanelIsVx63();
// The new protocol runs (115200 baud).
eOsBool PanelRfIsOnline();
// The legacy protocol runs (19200 baud).
eOsBool PanelIsLegacy();

// ---- Link state setters (the panel-command dispatcher) --------------------
// A type report: stores 0, 1 or 2 (other values are ignored).
void SetPanelType(ePanelType type);
void SetPanelVx63Flag(eOsBool on);
// Counts a type report with value 3 (PANEL_TYPE_STM32_SWITCH).
void IncPanelTypeStm32SwitchCnt();
uint8_t GetPanelTypeStm32SwitchCnt();

// ---- Port and supervision ----------------------------------------------------
// Drains the output, then sets 19200 (legacy) or 115200 baud.
void Update_Panel_Speed();
// The receive task body; never returns.
void* CtrlPanelSerialRcvTask(void* argP);

// Opens /dev/ttyS1 (board path) 8N1, raw, with the read timing and the speed
// of the current mode. 0, or -1 with the port left closed. Start-up and
// reopening use it; tests call it to aim the writer at a pseudo-terminal.
int PanelLinkOpenPort();
// Closes the port under MutexCtrlPanel.
void PanelLinkClosePort();
// Sets the protocol mode without touching the port (tests, and the time-out).
void PanelLinkSetLegacy(eOsBool legacy);
// Back to the start state: port closed, legacy, no type, flags clear, the
// receive state emptied (tests).
void PanelLinkReset();

// One step of the receive loop, for tests and the task: reads once (up to the
// read time-out), feeds the frames to process_msg, runs the supervision once
// per monotonic second, and reopens the port when it is closed. Returns the
// number of bytes read (0 on time-out or while closed).
int PanelLinkRcvStep();
// Feeds received bytes to the frame assembler and the supervision.
void PanelLinkFeed(const uint8_t* data, int len);
// Runs PanelLinkSecondTick when the monotonic second of sys_clock() has moved
// on since the last call (after every read, in both modes).
void PanelLinkClockCheck();
// The once-a-second supervision in the new protocol: the keep-alive query, or
// the time-out after PANEL_QUERY_LIMIT unanswered ones.
void PanelLinkSecondTick();
