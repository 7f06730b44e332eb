// Time line of the audio plug-in: frame durations in 90 kHz ticks, the
// decision that keeps one to three frames queued ahead of the STC, and the
// compaction that sends 15 sample frames for every 16 received.
#include "app/multi_media_app/tarvoaudio.h"

audio_ctrl_t gAudioCtrlInfo;

RMuint64 tarvoaudio_frame_duration(RMuint32 code, RMuint32 rate, RMuint64* remain)
{
    if (rate == 0) return 0;
    RMuint64 t = (static_cast<RMuint64>(1) << code) * 90000u + *remain;
    *remain = t % rate;
    return t / rate;
}

FC_OPER tarvoaudio_decide(RMuint64 T, RMuint64 F, RMuint64* L, RMbool* sendFirst, FC_OPER previous)
{
    RMuint64 l = *L;
    if (*sendFirst) {
        *sendFirst = 0;
        *L = T + 2 * F;
        return FC_NORMAL;
    }
    if (T >= l + F) {
        // The time line has fallen behind by a frame or more.
        *L = T + 3 * F;
        return FC_NORMAL;
    }
    if (l <= T) {
        *L = l + F;
        return FC_NORMAL;
    }
    if (l <= T + F) {
        *L = l + F;
        return FC_INSERT;
    }
    if (l > T + 6 * F) return FC_DROP;
    if (l > T + 3 * F && previous == FC_DROP) return FC_DROP;
    *L = l + F;
    return FC_NORMAL;
}

bool tarvoaudio_compact(audio_ctrl_t* ctrl, const RMuint32* in, RMuint32 n, RMuint32* pos)
{
    if (n > TARVO_AUDIO_MAX_FRAMES) n = TARVO_AUDIO_MAX_FRAMES;
    // Samples cut for another frame length cannot make up this one.
    if (ctrl->cmpr_frames != n || ctrl->cmpr_len > n) {
        ctrl->cmpr_len = 0;
        ctrl->cmpr_frames = n;
    }
    RMuint32 i = *pos;
    while (i < n && ctrl->cmpr_len < n) {
        if (i % 16 != 0) ctrl->cmpr_pcm[ctrl->cmpr_len++] = in[i];
        ++i;
    }
    *pos = i;
    return ctrl->cmpr_len == n;
}
