// Broadcast audio: the speaker relay between centre audio and analog broadcast.
#pragma once

// Speaker relay choice of each tick. Not built yet: does nothing.
void proc_aud_brd_switch_timer();

// Starts the broadcast audio of the current session. Not built yet: does
// nothing.
void audio_ctrl_brd_start();

// Speaker relay: centre audio (0) or the analog broadcast line (1).
typedef enum {
    eAUD_BRD_CHN_TYPE_CNT = 0,
    eAUD_BRD_CHN_TYPE_ANG_BRD = 1,
} eAudBrdChnType;

// Switches the speaker relay. Not built yet: does nothing.
void aud_brd_chn_switch(int chn);
