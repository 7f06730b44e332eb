// Recorder telnet client: logs in to the lecture recorder's console, asks
// for its recording state when the line is quiet and mirrors it on the
// panel's LEDs. With no recorder set the module runs the face-camera
// receiver instead (camera_rcv.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/vos/vos.h"

typedef enum {
    eREC_DEV_REC_STATE_NONE = 0,
    eREC_DEV_REC_STATE_OPEN = 1,
    eREC_DEV_REC_STATE_CLOSE = 2,
    eREC_DEV_REC_STATE_PAUSE = 3,
} eRecDevRecState;

// Written by the recorder task, read by the panel sender.
extern std::atomic<eRecDevRecState> rec_dev_state;
extern std::atomic<eOsBool> telnet_enabled;
extern std::atomic<eOsBool> islegacyRecDev;

// Sets the recording LEDs from rec_dev_state (the panel configuration push).
void SendReachRecLedToPanel();

// The recorder task; never returns.
void* TelnetProcTask(void* argP);

// ---- Line parser (owned by the recorder task) ------------------------------
constexpr uint32_t REC_LINE_MAX = 128;

struct RecLineParser {
    char msg_line[REC_LINE_MAX + 1] = {};
    uint32_t j = 0;
    // The previous line was this room's "roomid" line.
    bool parse_gen_msg = false;
};

// The state a finished line means for room devId (0: none; the parser's
// roomid flag is updated).
eRecDevRecState RecParseLine(RecLineParser& p, const char* line, uint8_t devId);
// Feeds one received block: each finished line's state goes to onState.
// Returns true when the unfinished line then reads exactly "Password:" (the
// line is cleared).
bool RecParseBlock(RecLineParser& p, const char* data, size_t len, uint8_t devId, void (*onState)(eRecDevRecState st));
// The LED and the stored state for a recorder state.
void RecApplyState(eRecDevRecState st);

// Tests: the quiet time before a query (and again before the disconnect).
void TelnetSetQuietMs(uint32_t ms);
