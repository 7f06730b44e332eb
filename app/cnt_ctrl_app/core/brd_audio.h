// Broadcast audio: the speaker relay between centre audio and analog broadcast.
#pragma once

// Speaker relay choice of each tick. Not built yet: does nothing.
void proc_aud_brd_switch_timer();
