// HDMI-CEC requests of the TV as playback commands or console keys.
#include "app/multi_media_app/player_internal.h"

namespace {

// The speed is the fraction N/M, negative for backward: -1 and 8 mean one eighth speed in reverse.
void set_speed_command(struct RMFPPlaybackCommand* c, RMuint32 command, RMint32 N, RMuint32 M)
{
    c->command = command;
    c->speed.N = N;
    c->speed.M = M;
}

// Codes dropped without any answer. The others that cec_user_control does not handle get a feature
// abort, so moving a code in or out of this list changes what the TV is told.
bool ignored_user_code(RMuint8 code)
{
    return code > 118 || code == 14 || code == 15 || (code >= 18 && code <= 28) || code == 45 || code == 46 ||
           (code >= 57 && code <= 64) || (code >= 88 && code <= 95) || (code >= 107 && code <= 112);
}

}  // namespace

// The result says which output to use: 0 none, 1 the console key in *key, 2 the playback command
// in *c. The unused outputs are left unwritten, so the caller must look at the result first.
int cec_play_mode_request(multi_media_contex_type* ctx, RMuint32 playMode, struct RMFPPlaybackCommand* c, RMuint8* key)
{
    rmoutput_cec& cec = ctx->dh_info->cec;
    switch (playMode) {
    case 5:
    case 6:
    case 7: {
        // Indexed from the first mode of the group: mode 6 takes n[1], giving 8/1. iframing is set
        // along with every I-frame command in this file.
        static const RMint32 n[3] = {2, 8, 30};
        set_speed_command(c, RMFP_Playback_command_IForward, n[playMode - 5], 1);
        cec.DeckInfo = CEC_DeckInfo_FastForward;
        ctx->iframing = 1;
        return 2;
    }
    case 9:
    case 10:
    case 11: {
        static const RMint32 n[3] = {-2, -8, -30};
        set_speed_command(c, RMFP_Playback_command_IBackward, n[playMode - 9], 1);
        cec.DeckInfo = CEC_DeckInfo_FastReverse;
        ctx->iframing = 1;
        return 2;
    }
    case 21:
    case 22:
    case 23: {
        // Here the table holds the divisor: mode 21 plays at 1/30, mode 23 at 1/2. This is an
        // ordinary play command, so iframing is not touched.
        static const RMuint32 m[3] = {30, 8, 2};
        set_speed_command(c, RMFP_Playback_command_Play, 1, m[playMode - 21]);
        cec.DeckInfo = CEC_DeckInfo_Slow;
        return 2;
    }
    case 25:
    case 26:
    case 27: {
        // Slow reverse goes through I-frames, unlike slow forward: mode 26 gives -1/8.
        static const RMuint32 m[3] = {30, 8, 2};
        set_speed_command(c, RMFP_Playback_command_IBackward, -1, m[playMode - 25]);
        cec.DeckInfo = CEC_DeckInfo_SlowReverse;
        ctx->iframing = 1;
        return 2;
    }
    case 32:
        set_speed_command(c, RMFP_Playback_command_IBackward, -1, 1);
        cec.DeckInfo = CEC_DeckInfo_PlayReverse;
        ctx->iframing = 1;
        return 2;
    // Play and pause become console keys; DeckInfo is not changed here.
    case 36:
        *key = 'p';
        return 1;
    case 37:
        *key = ' ';
        return 1;
    default:
        return 0;
    }
}

// Returns 1 with a key or 0 for an unknown mode; it never builds a command.
int cec_deck_control_request(RMuint32 deckControlMode, RMuint8* key)
{
    switch (deckControlMode) {
    case 1:
        *key = ']';
        return 1;
    case 2:
        *key = '[';
        return 1;
    case 3:
        *key = 's';
        return 1;
    case 4:
        *key = 'Q';
        return 1;
    default:
        return 0;
    }
}

// Results are as in cec_play_mode_request. *extended is cleared first and becomes 1 only for the
// backward key, to tell its 'D' from a plain one.
int cec_user_control(multi_media_contex_type* ctx, RMbool pressed, RMuint8 initiator, RMuint8 code,
                     struct RMFPPlaybackCommand* c, RMuint8* key, RMbool* extended)
{
    rmoutput_cec& cec = ctx->dh_info->cec;
    *extended = 0;
    // A release is judged by DeckInfo alone, not by the code. Releasing a key in any other deck
    // state does nothing.
    if (!pressed) {
        // The end of a held fast-forward or rewind key returns to play.
        if (cec.DeckInfo == CEC_DeckInfo_FastForward || cec.DeckInfo == CEC_DeckInfo_FastReverse) {
            *key = 'p';
            return 1;
        }
        return 0;
    }
    // Must come before the switch, whose default would answer these codes with an abort.
    if (ignored_user_code(code)) return 0;
    switch (code) {
    case 68:  // play
    case 96:  // play function
        *key = 'p';
        return 1;
    case 70:  // pause
        *key = ' ';
        return 1;
    case 97:  // pause-play function
        *key = cec.DeckInfo == CEC_DeckInfo_Play ? ' ' : 'p';
        return 1;
    case 69:   // stop
    case 100:  // stop function
        *key = 's';
        return 1;
    case 74:  // eject
        *key = 'Q';
        return 1;
    case 73:  // fast forward
        // Recorded at once, so that the release of the key finds this state and returns to play.
        cec.DeckInfo = CEC_DeckInfo_FastForward;
        *key = '+';
        return 1;
    // Steps one picture with 'n' when the deck stands still, otherwise resumes play.
    case 75:  // forward
        *key = cec.DeckInfo == CEC_DeckInfo_Still ? 'n' : 'p';
        return 1;
    case 76:  // backward
        *key = 'D';
        *extended = 1;
        return 1;
    case 72:  // rewind
        // Rewind runs as a -4/1 command instead of a key; the FastReverse state below makes its
        // release return 'p'.
        set_speed_command(c, RMFP_Playback_command_IBackward, -4, 1);
        ctx->iframing = 1;
        cec.DeckInfo = CEC_DeckInfo_FastReverse;
        return 2;
    default:
        // Anything else is answered: user control pressed, unrecognised opcode.
        cec.RequestFeatureAbort = 1;
        // The abort is only recorded in the shared CEC state, addressed to the device that sent
        // the request; the 0 returned leaves nothing to play or type.
        cec.FeatureAbortAddr = initiator;
        cec.FeatureAbortOpcode = 0x44;
        cec.FeatureAbortReason = 0;
        return 0;
    }
}
