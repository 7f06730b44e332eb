// Broadcast audio: the room's audio source, broadcast LED and speaker relay
// when a broadcast starts, ends or loses its signal.
#pragma once

// Speaker relay choice of each tick.
void proc_aud_brd_switch_timer();

// Starts the broadcast audio of the analog line or the current session.
void audio_ctrl_brd_start();
// The analog broadcast signal was found.
void audio_ctrl_brd_sig_detected();
// The analog broadcast signal is gone.
void audio_ctrl_brd_sig_lost();
// The digital stream ended or could not start.
void audio_ctrl_dgt_brd_sig_lost();
// The room leaves broadcast audio.
void audio_ctrl_brd_stop();

// Speaker relay: centre audio (0) or the analog broadcast line (1).
typedef enum {
    eAUD_BRD_CHN_TYPE_CNT = 0,
    eAUD_BRD_CHN_TYPE_ANG_BRD = 1,
} eAudBrdChnType;

// Broadcast audio on the room's outputs: LED, audio source and routing, the
// outlets that go with a broadcast.
void brd_take_audio();
// The second display follows the default source where same-display
// switching applies.
void brd_sec_disp_to_default(int def);

// Switches the speaker relay (only with the broadcast-audio switch enabled).
void aud_brd_chn_switch(int chn);
