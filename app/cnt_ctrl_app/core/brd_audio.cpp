#include "app/cnt_ctrl_app/core/brd_audio.h"

void proc_aud_brd_switch_timer() {}

void audio_ctrl_brd_start() {}

void aud_brd_chn_switch(int chn)
{
    (void)chn;
}
