// Broadcast audio: the speaker relay between centre audio and analog broadcast.
#pragma once

// Speaker relay choice of each tick. Not built yet: does nothing.
void proc_aud_brd_switch_timer();

// Starts the broadcast audio of the current session. Not built yet: does
// nothing.
void audio_ctrl_brd_start();
