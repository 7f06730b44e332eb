// Console command handling: a CEC request or a typed key becomes one
// playback command of the framework.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/multi_media_app/player_internal.h"
#include "platform/sys/sys.h"

namespace {

// Upper limit for ctx->ext_subs_count. external_subs_command refuses a new file once the count has
// reached 32, so the 32nd file is still accepted and the 33rd is not.
const RMuint32 kMaxExternalSubs = 32;

// Reports which argument was null and hands back the status to return, so _get_command can log and
// leave in one statement.
RMstatus missing(const char* name)
{
    fprintf(stderr, "got NULL pointer for %s\n", name);
    return RM_FATALINVALIDPOINTER;
}

// Records the deck state that CEC reports. The display handle is null after a standby, so the
// state is dropped then instead of being written through a null pointer.
void set_deck(multi_media_contex_type* ctx, RMuint32 deck)
{
    if (ctx->dh_info != nullptr) ctx->dh_info->cec.DeckInfo = deck;
}

// Fills in a command whose speed is the fraction N/M, for example 12 and 10 for 1.2 times normal
// speed; backward commands pass a negative N. The result is RM_OK in every case, so key handlers
// can return the call directly.
RMstatus speed_command(struct RMFPPlaybackCommand* c, RMuint32 command, RMint32 N, RMuint32 M)
{
    c->command = command;
    c->speed.N = N;
    c->speed.M = M;
    return RM_OK;
}

// Needs at least one audio stream and no video stream. When both counts are zero, as before any
// metadata has arrived, the answer is false and the audio restrictions in process_key do not
// apply.
bool audio_only(const multi_media_contex_type* ctx)
{
    return ctx->metadata.AudioStreamCount > 0 && ctx->metadata.VideoStreamCount == 0;
}

// Prints the refusal and returns RM_PENDING, so to the caller a refused key looks the same as no
// command at all.
RMstatus not_allowed(RMuint8 key)
{
    printf("Key '%c' not allowed\n", key);
    return RM_PENDING;
}

// The display handles live in every context: a standby or wake-up changes
// them all, so no template keeps a closed display.
void set_display_handles(multi_media_contex_type* ctx, struct rmoutput_hwlib* hw, struct dh_context* dh)
{
    tArvoMediaPlayCtrlInfo& info = gTarvoMediaPlayCtrlInfo;
    // ctx may be one of the four global contexts or a separate one. If it is one of them it is
    // written twice with the same values, which does no harm.
    multi_media_contex_type* all[5] = {ctx, info.pMainVideoContext, info.pMainAudioContext, info.pRunMainVideoContext,
                                       info.pRunMainAudioContext};
    for (multi_media_contex_type* c : all) {
        // The global pointers are null before start-up has succeeded and again after the release.
        if (c == nullptr) continue;
        c->pHWLib = hw;
        c->dh_info = dh;
    }
}

// Stops the HDMI update thread, closes the display and then writes the standby request to the proc
// file. The thread goes first so that it is not running while the display is being closed.
void system_standby(multi_media_contex_type* ctx)
{
    stop_hdmi_update_thread(false);
    // With no_disp set, or when an earlier standby already closed the display, there is nothing to
    // close, but the standby request below is still written.
    if (!ctx->AppOptions.no_disp && ctx->pHWLib != nullptr) {
        RMstatus st = rmoutput_display_close(ctx->pHWLib, ctx->dh_info, ctx->display_opt, ctx->display_conf);
        if (st != RM_OK) {
            printf("Can not close display! %s\n", RMstatusToString(st));
        } else {
            // The handles are cleared only after a successful close. A null pHWLib is what tells
            // system_wakeup to open the display again; after a failed close the old handles stay
            // in use.
            set_display_handles(ctx, nullptr, nullptr);
        }
    }
    FILE* fp = fopen(board_path("/proc/tangoxfreq/standby").c_str(), "w");
    if (fp != nullptr) {
        fputs("standby\n", fp);
        fclose(fp);
    }
}

// Reverses system_standby: opens the display if its handle is null, then makes sure the HDMI
// update thread runs. If the display is still open, only the thread is looked at.
void system_wakeup(multi_media_contex_type* ctx)
{
    if (ctx->pHWLib == nullptr) {
        // The new handles stay in locals until the callbacks are in place, so the contexts do not
        // see a half-prepared display.
        struct rmoutput_hwlib* hw = nullptr;
        struct dh_context* dh = nullptr;
        if (rmoutput_init_display_context(ctx->display_opt, ctx->display_conf, &hw, &dh) != RM_OK) return;
        RMstatus st = rmoutput_rua_fill_callbacks(ctx->pRUA, hw);
        if (st != RM_OK) {
            printf("Error creating rmoutput instance! %s\n", RMstatusToString(st));
            // Closes the display just opened. The contexts still hold null handles at this point,
            // so the next wake-up tries again from the start.
            rmoutput_display_close(hw, dh, ctx->display_opt, ctx->display_conf);
            return;
        }
        set_display_handles(ctx, hw, dh);
        st = rmoutput_apply_display_options(hw, dh, ctx->display_opt, ctx->display_conf);
        // A failure here is only reported: the display stays open with its handles stored, and the
        // update thread is started all the same.
        if (st != RM_OK) printf("Can not set display options! %s\n", RMstatusToString(st));
    }
    // A non-null hdmi_thread means that the update thread exists already, so repeated wake-ups do
    // not start a second one.
    if (hdmi_thread.load() == nullptr) start_hdmi_update_thread(ctx);
}

// Asks for a number; false at the end of input.
bool ask_number(const char* prompt, RMint32* value)
{
    printf("%s", prompt);
    // A prompt need not end in a newline, so it could stay in the buffer of stdout while the
    // program already waits for input.
    fflush(stdout);
    return RMTermGetInt32(value) == RM_OK;
}

// Asks for a target as a percentage or in seconds and builds a seek that resumes playback
// afterwards. Unreadable input or a value outside the known range returns RM_PENDING and leaves
// both the command and the deck state untouched.
RMstatus seek_command(multi_media_contex_type* ctx, struct RMFPPlaybackCommand* c, bool percentage)
{
    RMint32 value = 0;
    // Stays at -1 when the framework gives no duration; the range check below reads a negative
    // value as unknown length.
    long durationS = -1;
    if (percentage) {
        printf("Enter seek position in percentage:\n");
        printf("Valid range [0, 100]; Enter any invalid value to ignore the command\n");
    } else {
        printf("Enter seek time in seconds:\n");
        struct RMFPPlaybackTime t = {};
        if (RMFPGetPlaybackTime(load_handle(ctx), &t) == RM_OK && t.duration_ms > 0) {
            // Whole seconds, rounded down: a duration of 125500 ms gives 125 as the highest value
            // accepted.
            durationS = static_cast<long>(t.duration_ms / 1000);
            printf("Valid range [0, %ld]; Enter any invalid value to ignore the command\n", durationS);
        } else {
            printf("Valid range [0, unknown]\n");
        }
    }
    if (RMTermGetInt32(&value) != RM_OK) return RM_PENDING;
    bool ok = percentage ? value >= 0 && value <= 100 : durationS < 0 || (value >= 0 && value <= durationS);
    if (!ok) {
        printf("Invalid value %ld\n", static_cast<long>(value));
        return RM_PENDING;
    }
    c->command = RMFP_Playback_command_Seek;
    c->seek.type = percentage ? RMFP_seek_to_percentage : RMFP_seek_to_time;
    // A percentage is passed on as typed, while a time is converted from seconds to milliseconds:
    // 90 becomes 90000.
    c->seek.target = percentage ? static_cast<RMuint32>(value) : static_cast<RMuint32>(value) * 1000u;
    c->seek.stop_type = RMFP_seek_stop_new_frame;
    c->seek.command_after = RMFP_Playback_command_Resume;
    set_deck(ctx, CEC_DeckInfo_Play);
    return RM_OK;
}

// Handles the five keys that switch a stream by number. The row for the key supplies the prompt,
// the kind of track for the bounds check and the command to send, so another such key needs a row
// here and a case in plain_key.
RMstatus track_command(multi_media_contex_type* ctx, struct RMFPPlaybackCommand* c, RMuint8 key)
{
    struct Track {
        RMuint8 key;
        const char* prompt;
        eTrackKind kind;
        RMuint32 command;
    };
    static const Track kTracks[] = {
        {'v', "Enter video track:\n", TRACK_VIDEO, RMFP_Playback_command_SwitchVideo},
        {'a', "Enter audio track:\n", TRACK_AUDIO, RMFP_Playback_command_SwitchAudio},
        {'m', "Enter PMT pid:\n", TRACK_PROGRAM, RMFP_Playback_command_SwitchProgram},
        {'G', "Enter spu track number:\n", TRACK_SPU, RMFP_Playback_command_SwitchSPU},
        {'u', "Enter Variant Id:\n", TRACK_VARIANT, RMFP_Playback_command_SwitchVariant},
    };
    for (const Track& t : kTracks) {
        if (t.key != key) continue;
        printf("%s", t.prompt);
        print_track_bounds(ctx, t.kind);
        RMint32 value = 0;
        if (RMTermGetInt32(&value) != RM_OK) return RM_PENDING;
        // The number is checked before anything is stored, so a rejected track leaves the command
        // cleared.
        if (check_track_bounds(ctx, t.kind, value) != RM_OK) return RM_PENDING;
        c->command = t.command;
        c->stream_id = value;
        return RM_OK;
    }
    return RM_PENDING;
}

// Splits milliseconds into hours, minutes and seconds, dropping the fraction. 3725000 ms is 3725 s
// and prints as 01:02:05. The hours are not wrapped, so they can take more than two digits.
void print_hms(const char* label, RMuint64 ms)
{
    RMuint64 s = ms / 1000;
    printf("%s %02llu:%02llu:%02llu\n", label, static_cast<unsigned long long>(s / 3600),
           static_cast<unsigned long long>((s / 60) % 60), static_cast<unsigned long long>(s % 60));
}

void print_information(multi_media_contex_type* ctx)
{
    print_stream_metadata(&ctx->metadata);
    print_current_streams_properties(&ctx->stream_properties);
    struct RMFPPlaybackTime t = {};
    // Metadata and stream properties come from the context and are already printed; without a
    // playback time only the clock lines and the bar are left out.
    if (RMFPGetPlaybackTime(load_handle(ctx), &t) != RM_OK) return;
    print_hms("Duration: ", t.duration_ms);
    print_hms("Elapsed:  ", t.elapsed_ms);
    // The times are unsigned, so an elapsed time at or past the duration has to give 0 here; a
    // plain subtraction would wrap to a huge value.
    print_hms("Remaining:", t.duration_ms > t.elapsed_ms ? t.duration_ms - t.elapsed_ms : 0);
    const int kBar = 50;
    // Multiplies before dividing to keep precision: 30000 ms of 120000 ms gives 1500000 / 120000 =
    // 12 of 50 marks. An unknown duration of 0 gives an empty bar and avoids dividing by zero.
    int done = t.duration_ms > 0 ? static_cast<int>(t.elapsed_ms * kBar / t.duration_ms) : 0;
    // Elapsed time can exceed the duration; without the cap, kBar - done would be negative and
    // become a huge size_t in the append below.
    if (done > kBar) done = kBar;
    std::string bar(static_cast<size_t>(done), '#');
    bar.append(static_cast<size_t>(kBar - done), '-');
    printf("[%s]\n", bar.c_str());
}

// A suitable current subtitle: a subtitles stream is selected.
bool has_current_subtitle(const multi_media_contex_type* ctx)
{
    const RMFPStreamProperties& p = ctx->stream_properties;
    // The id has a meaning only while its bit in the mask is set. An id of -1 stands for subtitles
    // switched off, as next_subtitles_track stores it.
    return (p.valid_properties_mask & RMFP_stream_properties_subtitles) != 0 && p.subtitles.id >= 0;
}

// Changes one subtitle setting kept in the context and then sends the whole set. Without a
// selected subtitle it prints the refusal that belongs to the key and changes nothing.
RMstatus subs_command(multi_media_contex_type* ctx, struct RMFPPlaybackCommand* c, RMuint8 key)
{
    static const struct {
        RMuint8 key;
        const char* refusal;
    } kRefusals[] = {{'S', "Cannot change subs delay\n"},   {'T', "Cannot change font size\n"},
                     {'t', "Cannot change font size\n"},    {'Y', "Cannot change Y position\n"},
                     {'y', "Cannot change Y position\n"},   {'e', "Cannot switch encoding\n"},
                     {'R', "Cannot reset subs defaults\n"}, {'c', "Cannot change color\n"}};
    if (!has_current_subtitle(ctx)) {
        for (const auto& r : kRefusals) {
            if (r.key == key) printf("%s", r.refusal);
        }
        return RM_PENDING;
    }
    const RMint32 kDefaultFont = 24;
    // Zero means that no size has been chosen yet, as in a freshly cleared context. Setting the
    // default first lets the steps for 'T' and 't' start from 24.
    if (ctx->subs_font_size == 0) ctx->subs_font_size = kDefaultFont;
    switch (key) {
    case 'S': {
        RMint32 delay = 0;
        if (!ask_number("Enter new delay in ms (positive means later):\n", &delay)) return RM_PENDING;
        ctx->subs_delay_ms = delay;
        break;
    }
    case 'T':
        ctx->subs_font_size += 3;
        break;
    case 't':
        // Sizes below 5 are not reduced further, so the result stays at 2 or more. From 24 the
        // steps run down to 6 and 3, and at 3 the key is refused.
        if (ctx->subs_font_size < 5) {
            printf("Font already too small\n");
            return RM_PENDING;
        }
        ctx->subs_font_size -= 3;
        break;
    case 'Y':
        ctx->subs_y_position += 10;
        break;
    case 'y':
        ctx->subs_y_position -= 10;
        break;
    case 'e':
        ctx->subs_utf8 = ctx->subs_utf8 ? 0 : 1;
        printf(ctx->subs_utf8 ? "Switching encoding to UTF8\n" : "Switching encoding to latin1\n");
        break;
    case 'R':
        ctx->subs_font_size = kDefaultFont;
        ctx->subs_y_position = 0;
        ctx->subs_delay_ms = 0;
        ctx->subs_utf8 = 0;
        // The context values return to their defaults and the flag travels with them, so the
        // command carries both the reset request and the values that go with it.
        c->subs.reset_defaults = 1;
        break;
    case 'c':
        // Keeps the low 24 bits of the microsecond clock, a value from 0 to 0xFFFFFF, so the
        // colour depends on the moment of the key press.
        c->subs.color = static_cast<RMuint32>(RMGetTimeInMicroSeconds() & 0xFFFFFF);
        break;
    default:
        return RM_PENDING;
    }
    // Delay, size, position and encoding are sent together whichever key was pressed. After 'Y'
    // twice from 0 the command carries y_position 20 along with the other three as they stand.
    c->command = RMFP_Playback_command_SubsParams;
    c->subs.delay_ms = ctx->subs_delay_ms;
    c->subs.font_size = ctx->subs_font_size;
    c->subs.y_position = ctx->subs_y_position;
    c->subs.utf8 = ctx->subs_utf8;
    return RM_OK;
}

// Compares the tail without regard to case, so "movie.SRT" matches ".srt" from offset 9 - 4 = 5.
// The length test comes first because a shorter name would otherwise put the pointer before the
// start of the string.
bool ends_with(const std::string& s, const char* ext)
{
    size_t n = strlen(ext);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, ext) == 0;
}

// Opens a subtitle file and picks its type by extension, asking for an encoding or a frame rate
// where the type needs one. On success the open file travels in the command and is not closed
// here; each refusal after the open closes it.
RMstatus external_subs_command(multi_media_contex_type* ctx, struct RMFPPlaybackCommand* c)
{
    printf("Enter subs path:\n");
    char path[256];
    RMTermGetLine(path, sizeof path);
    if (ctx->ext_subs_count >= kMaxExternalSubs) {
        printf("Too much external text subtitles specified\n");
        return RM_PENDING;
    }
    std::string name = path;
    // The file is opened under the path that board_path returns, while the messages and the
    // extension tests use the name as typed.
    RMfile file = RMOpenFile(board_path(name).c_str(), RM_FILE_OPEN_READ);
    if (file == nullptr) {
        printf("file '%s' cannot be opened\n", path);
        return RM_PENDING;
    }
    RMuint32 type = 0;
    if (ends_with(name, ".srt")) {
        RMint32 choice = -1;
        printf("Enter srt type:\n");
        printf("\t0 : Latin1\n");
        printf("\t1 : utf8\n");
        // The initial -1 is not a valid choice; only 0 and 1 pass, and the number is then used
        // directly as the utf8 flag.
        if (RMTermGetInt32(&choice) != RM_OK || (choice != 0 && choice != 1)) {
            printf("Invalid choice for encoding type\n");
            RMCloseFile(file);
            return RM_PENDING;
        }
        type = RMFP_external_subs_srt;
        c->subs.utf8 = static_cast<RMbool>(choice);
    } else if (ends_with(name, ".ssa")) {
        type = RMFP_external_subs_ssa;
    } else if (ends_with(name, ".ass")) {
        type = RMFP_external_subs_ass;
    } else if (ends_with(name, ".sub")) {
        // Of the types handled here, this is the one that asks for a frame rate, given as a
        // fraction: 24000 and 1001 mean about 23.976 frames per second.
        RMint32 num = 0, den = 0;
        if (!ask_number("Enter frame rate numerator:\n", &num) ||
            !ask_number("Enter frame rate denominator:\n", &den)) {
            RMCloseFile(file);
            return RM_PENDING;
        }
        type = RMFP_external_subs_sub;
        c->external_subs.frame_rate_num = static_cast<RMuint32>(num);
        c->external_subs.frame_rate_den = static_cast<RMuint32>(den);
    } else if (ends_with(name, ".smi")) {
        type = RMFP_external_subs_smi;
    } else {
        printf("Invalid sub extension\n");
        RMCloseFile(file);
        return RM_PENDING;
    }
    // Only the part after the last slash becomes the displayed name: "/mnt/a/film.srt" gives
    // "film.srt". A name without a slash is used whole.
    size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    c->command = RMFP_Playback_command_AddExternalSubtitles;
    c->external_subs.file = file;
    c->external_subs.type = type;
    // snprintf cuts a long name to the size of the field and still ends it with a zero.
    snprintf(c->external_subs.name, sizeof c->external_subs.name, "%s", base.c_str());
    // Counted only once the command is complete, so refused files do not use up the limit.
    ctx->ext_subs_count++;
    return RM_OK;
}

const char* stream_label(const RMFPStreamInfo& s)
{
    return s.language[0] != '\0' ? s.language : "unknown";
}

// Moves on to the audio stream after the current one and wraps at the end. With ids 5, 7 and 9 and
// 9 playing, the index is 2 and (2 + 1) % 3 = 0 selects id 5.
RMstatus next_audio_track(multi_media_contex_type* ctx, struct RMFPPlaybackCommand* c)
{
    const RMFPStreamMetadata& m = ctx->metadata;
    // The count is capped at the size of the Audio array, so the search and the lookup stay inside
    // it even if the metadata reports more streams.
    RMuint32 count =
        m.AudioStreamCount < RMFP_MAX_STREAMS ? m.AudioStreamCount : static_cast<RMuint32>(RMFP_MAX_STREAMS);
    // With fewer than two tracks there is nothing to switch to: the result is RM_OK with the
    // command still cleared.
    if (count < 2) return RM_OK;
    RMint32 cur = ctx->stream_properties.audio.id;
    RMuint32 i = 0;
    while (i < count && m.Audio[i].id != cur) ++i;
    printf("\n============== Next audio track =================\n\n");
    if (i < count) {
        printf(" Current audio is %ld [%s]\n", static_cast<long>(cur), stream_label(m.Audio[i]));
    } else {
        printf(" Current audio is %ld [%s]\n", -1L, "unknown");
    }
    // A current id that is not in the list leaves i equal to count; the switch then starts over at
    // the first track.
    RMuint32 next = i < count ? (i + 1) % count : 0;
    printf(" Swithing to audio %ld [%s]\n", static_cast<long>(m.Audio[next].id), stream_label(m.Audio[next]));
    printf("\n=================================================\n\n");
    c->command = RMFP_Playback_command_SwitchAudio;
    c->stream_id = m.Audio[next].id;
    return RM_OK;
}

// Steps through the subtitles with "off" as one extra stop after the last. With ids 3 and 4,
// repeated presses go from off to 3, to 4 and back to off, which is sent as -1.
RMstatus next_subtitles_track(multi_media_contex_type* ctx, struct RMFPPlaybackCommand* c)
{
    const RMFPStreamMetadata& m = ctx->metadata;
    RMuint32 count = m.SubtitlesStreamCount < RMFP_MAX_SPU_STREAMS ? m.SubtitlesStreamCount
                                                                   : static_cast<RMuint32>(RMFP_MAX_SPU_STREAMS);
    if (count == 0) return RM_OK;
    RMFPStreamProperties& p = ctx->stream_properties;
    // Without the valid bit the stored id may be stale, so the state counts as off.
    RMint32 cur = (p.valid_properties_mask & RMFP_stream_properties_subtitles) != 0 ? p.subtitles.id : -1;
    RMuint32 i = 0;
    while (cur != -1 && i < count && m.Subtitles[i].id != cur) ++i;
    bool known = cur != -1 && i < count;
    printf("\n=========== Next subtitles track ================\n\n");
    printf(" Current subtitle is %ld [%s]\n", static_cast<long>(cur), known ? stream_label(m.Subtitles[i]) : "none");
    RMint32 next;
    const char* label;
    if (!known) {
        next = m.Subtitles[0].id;
        label = stream_label(m.Subtitles[0]);
    } else if (i + 1 == count) {
        next = -1;
        label = "none";
        // Stored at once, so has_current_subtitle refuses the subtitle keys from now on and the
        // next press starts again with the first track.
        p.subtitles.id = -1;
    } else {
        next = m.Subtitles[i + 1].id;
        label = stream_label(m.Subtitles[i + 1]);
    }
    printf(" Swithing to subtitle %ld [%s]\n", static_cast<long>(next), label);
    c->command = RMFP_Playback_command_SwitchSPU;
    c->stream_id = next;
    return RM_OK;
}

// Handles keys that carry the extended flag. The same letters mean something else in plain_key,
// for instance 'D', so the flag must stay with the key all the way here.
RMstatus extended_key(multi_media_contex_type* ctx, RMuint8 key, struct RMFPPlaybackCommand* c)
{
    if (!ctx->AppOptions.allow_special_keys) return RM_PENDING;
    switch (key) {
    case 'C':
    case 'D':
        // Either key ends a running I-frame mode and returns to normal speed, whichever key
        // started it; only when the mode is off does the letter choose the direction.
        if (ctx->iframing) {
            ctx->iframing = 0;
            set_deck(ctx, CEC_DeckInfo_Play);
            return speed_command(c, RMFP_Playback_command_Play, 1, 1);
        }
        ctx->iframing = 1;
        if (key == 'C') {
            set_deck(ctx, CEC_DeckInfo_FastForward);
            return speed_command(c, RMFP_Playback_command_IForward, 5, 1);
        }
        set_deck(ctx, CEC_DeckInfo_FastReverse);
        return speed_command(c, RMFP_Playback_command_IBackward, -5, 1);
    case 'A':
        return next_audio_track(ctx, c);
    case 'B':
        return next_subtitles_track(ctx, c);
    default:
        return RM_PENDING;
    }
}

RMstatus plain_key(multi_media_contex_type* ctx, RMuint8 key, struct RMFPPlaybackCommand* c)
{
    switch (key) {
    case 'Q':
    case 'q':
        c->command = RMFP_Playback_command_Quit;
        set_deck(ctx, CEC_DeckInfo_NoMedia);
        return RM_OK;
    case 'p':
        // Normal play ends the I-frame mode; with the flag left set, the next extended 'C' or 'D'
        // would only return to normal speed.
        ctx->iframing = 0;
        // Starting from a state other than playing or paused also asks the television to show this
        // source. The test has to come before set_deck, which overwrites the state it reads.
        if (ctx->dh_info != nullptr && ctx->dh_info->cec.DeckInfo != CEC_DeckInfo_Play &&
            ctx->dh_info->cec.DeckInfo != CEC_DeckInfo_Still) {
            ctx->dh_info->cec.RequestImageViewOn = 1;
            ctx->dh_info->cec.RequestActiveSource = 1;
        }
        set_deck(ctx, CEC_DeckInfo_Play);
        return speed_command(c, RMFP_Playback_command_Play, 1, 1);
    case ' ':
        c->command = RMFP_Playback_command_Pause;
        c->pause_type = RMFP_pause_default;
        set_deck(ctx, CEC_DeckInfo_Still);
        return RM_OK;
    case 'r':
        c->command = RMFP_Playback_command_Resume;
        set_deck(ctx, CEC_DeckInfo_Play);
        return RM_OK;
    case 's':
        c->command = RMFP_Playback_command_Stop;
        c->stop_type = RMFP_stop_type_blackframe;
        set_deck(ctx, CEC_DeckInfo_Stop);
        return RM_OK;
    case 'f':
        return seek_command(ctx, c, false);
    case 'F':
        return seek_command(ctx, c, true);
    case '0':
        c->command = RMFP_Playback_command_Seek;
        c->seek.type = RMFP_seek_forward;
        // A relative seek of 10000 ms, ten seconds forward from the current position.
        c->seek.target = 10000;
        c->seek.stop_type = RMFP_seek_stop_new_frame;
        c->seek.command_after = RMFP_Playback_command_Resume;
        return RM_OK;
    case 'n':
        c->command = RMFP_Playback_command_NextPicture;
        return RM_OK;
    case '+':
        set_deck(ctx, CEC_DeckInfo_FastForward);
        return speed_command(c, RMFP_Playback_command_Play, 4, 1);
    case ':':
        set_deck(ctx, CEC_DeckInfo_FastForward);
        return speed_command(c, RMFP_Playback_command_Play, 12, 10);
    case '-':
        set_deck(ctx, CEC_DeckInfo_Slow);
        return speed_command(c, RMFP_Playback_command_Play, 1, 4);
    case ';':
        set_deck(ctx, CEC_DeckInfo_Slow);
        return speed_command(c, RMFP_Playback_command_Play, 8, 10);
    case ']':
        // Shares the flag with the extended keys, so an extended 'C' or 'D' pressed next goes back
        // to normal speed.
        ctx->iframing = 1;
        set_deck(ctx, CEC_DeckInfo_SkipForwardWind);
        return speed_command(c, RMFP_Playback_command_IForward, 4, 1);
    case '[':
        ctx->iframing = 1;
        set_deck(ctx, CEC_DeckInfo_SkipReverseRewind);
        return speed_command(c, RMFP_Playback_command_IBackward, -4, 1);
    case '>':
        set_deck(ctx, CEC_DeckInfo_SkipForwardWind);
        return speed_command(c, RMFP_Playback_command_SilentForward, 2, 1);
    case '<':
        set_deck(ctx, CEC_DeckInfo_SkipReverseRewind);
        return speed_command(c, RMFP_Playback_command_SilentBackward, -2, 1);
    case '}':
        return speed_command(c, RMFP_Playback_command_Play_Iframe, 1, 1);
    case 'v':
    case 'a':
    case 'm':
    case 'G':
    case 'u':
        return track_command(ctx, c, key);
    case 'k':
        c->command = RMFP_Playback_command_SwitchMulticast;
        return RM_OK;
    case 'D':
        c->command = RMFP_Playback_command_ApplyDelayToOutputs;
        c->delay.video_ms = 1000;
        c->delay.audio_ms = 3000;
        return RM_OK;
    case 'd':
        c->command = RMFP_Playback_command_Debug;
        return RM_OK;
    case 'i':
        c->command = RMFP_Playback_command_Print_Information;
        print_information(ctx);
        return RM_OK;
    case 'M': {
        RMint32 page = 0;
        if (!ask_number("Enter page number to display (from 100 to 900, 1000 to exit teletext, 2000 to change mode "
                        "mix/nonmix) \n",
                        &page)) {
            return RM_PENDING;
        }
        // Pages up to 99 print nothing: the result is RM_OK with the command still cleared.
        if (page <= 99) return RM_OK;
        RMint32 magazine = page / 100;
        c->command = RMFP_Playback_command_Print_Teletext;
        // Teletext numbers magazine 8 as 0, so page 888 becomes magazine 0, page 88, while 345
        // becomes magazine 3, page 45. The special entries pass through the same split: 1000 gives
        // magazine 10, page 0.
        c->teletext.magazine = magazine == 8 ? 0 : magazine;
        c->teletext.page = page % 100;
        return RM_OK;
    }
    case 'S':
    case 'T':
    case 't':
    case 'Y':
    case 'y':
    case 'e':
    case 'R':
    case 'c':
        return subs_command(ctx, c, key);
    case '/':
        return external_subs_command(ctx, c);
    case 'h':
        show_available_commands(ctx);
        return RM_PENDING;
    case 'b':
        system_standby(ctx);
        // Standby and wake-up are carried out here and give the framework nothing to run, hence
        // RM_PENDING.
        return RM_PENDING;
    case 'B':
        system_wakeup(ctx);
        return RM_PENDING;
    default:
        // The scaler window keys act only on active scalers; none is.
        return RM_PENDING;
    }
}

// Admits a key in three steps: it must be in command_table with the same extended flag, its mask
// must fit the allowed commands, and it must suit audio-only content. Only then does it reach a
// handler, so a new key also needs a table entry.
RMstatus process_key(multi_media_contex_type* ctx, RMuint32 allowed, RMuint8 key, RMbool extended,
                     struct RMFPPlaybackCommand* c)
{
    const command_table_entry* entry = nullptr;
    for (unsigned i = 0; i < command_table_size && entry == nullptr; ++i) {
        if (command_table[i].key == key && command_table[i].special_char == (extended ? 1u : 0u)) {
            entry = &command_table[i];
        }
    }
    if (entry == nullptr) return RM_PENDING;
    // A mask of 0 means no restriction; otherwise one shared bit is enough. A mask of 0x6 passes
    // with allowed 0x2 and is refused with 0x1.
    if (entry->mask != 0 && (entry->mask & allowed) == 0) return not_allowed(key);
    if (!extended && audio_only(ctx)) {
        if ((key == '+' || key == '-') && (allowed & 0x1000) == 0) return not_allowed(key);
        if ((key >= '1' && key <= '9') || key == 'W' || key == 'w') return not_allowed(key);
    }
    return extended ? extended_key(ctx, key, c) : plain_key(ctx, key, c);
}

}  // namespace

// Collects at most one request per call, in the order CEC play mode, CEC deck control, keyboard,
// CEC remote key. RM_OK means pCommand is to be used, RM_PENDING that there is nothing to run. A
// later source is asked only while no key has been found.
RMstatus _get_command(multi_media_contex_type* pMainContext, RMuint32 allowedMask, struct RMFPPlaybackCommand* pCommand,
                      RMuint64 timeoutUs)
{
    // Cleared before the checks, so the caller finds no stale command even when the context is
    // null. The handlers rely on this and set only the fields they need.
    if (pCommand != nullptr) memset(pCommand, 0, sizeof *pCommand);
    if (pMainContext == nullptr) return missing("pMainContext");
    if (pCommand == nullptr) return missing("pCommand");
    multi_media_contex_type* ctx = pMainContext;
    struct dh_context* dh = ctx->dh_info;
    RMuint8 key = 0;
    RMbool extended = 0;

    if (dh != nullptr && dh->cec.PlayModeUpdate) {
        // The flag is cleared before the request is handled, so one request is acted on once.
        dh->cec.PlayModeUpdate = 0;
        int r = cec_play_mode_request(ctx, dh->cec.PlayMode, pCommand, &key);
        // A result of 2 means the command is already complete and skips the key table; otherwise a
        // key that was filled in goes through process_key like a typed one.
        if (r == 2) return RM_OK;
    }
    if (key == 0 && dh != nullptr && dh->cec.DeckControlModeUpdate) {
        dh->cec.DeckControlModeUpdate = 0;
        cec_deck_control_request(dh->cec.DeckControlMode, &key);
    }
    if (key == 0 && RMKeyAvailable(timeoutUs)) {
        key = RMGetKeyExtended(&extended);
        // The interactive debugger sees ordinary typed keys first; RM_OK means it used the key,
        // which then must not act as a playback command too. Keys that come from CEC do not pass
        // through it.
        if (key != 0 && !extended && ctx->pDebug != nullptr && rmoutput_debugger(ctx->pDebug, key) == RM_OK) {
            return RM_PENDING;
        }
    }
    if (key == 0 && dh != nullptr) {
        RMbool pressed = 0;
        RMuint8 initiator = 0, code = 0;
        if (rmoutput_cec_received_user_command(dh, &pressed, &initiator, &code) == RM_OK) {
            int r = cec_user_control(ctx, pressed, initiator, code, pCommand, &key, &extended);
            if (r == 2) return RM_OK;
        }
    }
    if (key == 0) return RM_PENDING;
    return process_key(ctx, allowedMask, key, extended, pCommand);
}
