// Printing of the command list, the stream metadata and properties, and the
// track choices of the console.
#include <cstdio>
#include <string>

#include "app/multi_media_app/player_internal.h"

namespace {

// Needs at least one audio stream, so metadata with no streams at all does not count as audio
// only.
bool audio_only(const multi_media_contex_type* ctx)
{
    return ctx->metadata.AudioStreamCount > 0 && ctx->metadata.VideoStreamCount == 0;
}

// Keys that show_available_commands hides when there is no video; '0' is not among them.
bool window_key(RMuint8 k)
{
    return (k >= '1' && k <= '9') || k == 'W' || k == 'w';
}

// Covers both a null and an empty string, so the result can go straight to a %s.
const char* or_unknown(const char* s)
{
    return s != nullptr && s[0] != '\0' ? s : "unknown";
}

// N is deduced from the array itself. The heading prints the reported count, while the loop stops
// at N, so a count larger than the array cannot read past its end.
template <size_t N>
void print_streams(const char* kind, const RMFPStreamInfo (&list)[N], RMuint32 count)
{
    printf("%s streams: %lu\n", kind, static_cast<unsigned long>(count));
    for (RMuint32 i = 0; i < count && i < N; ++i) {
        // The temporary string holding the description lives until the end of this full statement,
        // so its c_str() stays valid while printf runs.
        printf("    #%lu id %ld language %s codec %s%s\n", static_cast<unsigned long>(i), static_cast<long>(list[i].id),
               or_unknown(list[i].language), or_unknown(list[i].codec),
               list[i].pDescription != nullptr ? (std::string(" (") + list[i].pDescription + ")").c_str() : "");
    }
}

// Lists the ids one per line and puts '*' before the one equal to current; if none matches, no
// line is marked.
template <size_t N>
void print_choices(const RMFPStreamInfo (&list)[N], RMuint32 count, RMint32 current)
{
    for (RMuint32 i = 0; i < count && i < N; ++i) {
        printf("  %s%ld\n", list[i].id == current ? "*" : " ", static_cast<long>(list[i].id));
    }
}

// Matches against stream ids, not list positions, and an empty list matches nothing.
template <size_t N>
bool in_list(const RMFPStreamInfo (&list)[N], RMuint32 count, RMint32 value)
{
    for (RMuint32 i = 0; i < count && i < N; ++i) {
        if (list[i].id == value) return true;
    }
    return false;
}

}  // namespace

// Walks command_table and prints the entries that pass every filter below; the '?' line is printed
// whatever the mask.
void show_available_commands(multi_media_contex_type* pContext)
{
    if (pContext == nullptr) return;
    RMuint32 mask = pContext->availableCommandsMask;
    bool audioOnly = audio_only(pContext);
    printf("\n============== Available Commands ===============\n");
    for (unsigned i = 0; i < command_table_size; ++i) {
        const command_table_entry& e = command_table[i];
        // An exact comparison: entries with just this mask are never listed, even when the
        // context's mask has the bit.
        if (e.mask == 0x80000) continue;
        // Mask 0 means the command is always available; otherwise one shared bit is enough. An
        // entry with mask 0x40 is listed under 0x58005f but not under 0x58001f.
        if (e.mask != 0 && (e.mask & mask) == 0) continue;
        if (e.special_char && !pContext->AppOptions.allow_special_keys) continue;
        // Special keys skip this block, so a special entry whose key value happens to equal '+' or
        // '1' is not hidden by mistake.
        if (audioOnly && !e.special_char) {
            // Without video, '+' and '-' are listed only if bit 0x1000 is set; with video this
            // test does not apply.
            if ((e.key == '+' || e.key == '-') && (mask & 0x1000) == 0) continue;
            if (window_key(e.key)) continue;
        }
        printf("\t'%c' - %s\n", e.key, e.description);
    }
    printf("\t'?' - Debugger help\n");
    printf("=================================================\n");
}

void print_stream_metadata(const struct RMFPStreamMetadata* m)
{
    if (m == nullptr) return;
    printf("\n================ Stream metadata ================\n");
    if (m->VariantCount > 0) printf("HLS variants: %lu\n", static_cast<unsigned long>(m->VariantCount));
    if (m->ChapterCount > 0) printf("Chapters: %lu\n", static_cast<unsigned long>(m->ChapterCount));
    print_streams("Video", m->Video, m->VideoStreamCount);
    print_streams("Audio", m->Audio, m->AudioStreamCount);
    print_streams("Subtitles", m->Subtitles, m->SubtitlesStreamCount);
    if (m->AttachmentCount > 0) printf("Attachments: %lu\n", static_cast<unsigned long>(m->AttachmentCount));
    // A duration of 0 stands for unknown, not for an empty stream.
    if (m->Duration > 0) {
        printf("Duration: %llu ms\n", static_cast<unsigned long long>(m->Duration));
    } else {
        printf("Duration: unknown\n");
    }
    printf("=================================================\n");
}

void print_current_streams_properties(const struct RMFPStreamProperties* p)
{
    if (p == nullptr) return;
    printf("\n============ Current streams properties ============\n");
    // Each section is read only when its bit is set in valid_properties_mask; otherwise a "No ..."
    // line replaces it, so fields that were not filled in are not shown as real values.
    if (p->valid_properties_mask & RMFP_stream_properties_video) {
        printf("Video: ID %ld, codec %lu, %lux%lu, %s\n", static_cast<long>(p->video.id),
               static_cast<unsigned long>(p->video.codec), static_cast<unsigned long>(p->video.width),
               static_cast<unsigned long>(p->video.height), p->video.interlaced ? "interlaced" : "progressive");
    } else {
        printf("No video\n");
    }
    if (p->valid_properties_mask & RMFP_stream_properties_audio) {
        printf(
            "Audio: ID %ld, codec %s, %lu Hz, %lu channels, bass mode %lu, speakers %lu, LFE %s, dual mode %lu, "
            "channel assignment %lu\n",
            static_cast<long>(p->audio.id), or_unknown(p->audio.codec),
            static_cast<unsigned long>(p->audio.sample_rate), static_cast<unsigned long>(p->audio.channels),
            static_cast<unsigned long>(p->audio.bass_mode), static_cast<unsigned long>(p->audio.speaker_config),
            p->audio.lfe ? "yes" : "no", static_cast<unsigned long>(p->audio.dual_mode),
            static_cast<unsigned long>(p->audio.channel_assign));
    } else {
        printf("No audio\n");
    }
    if (p->valid_properties_mask & RMFP_stream_properties_subtitles) {
        printf("Subtitles: ID %ld\n", static_cast<long>(p->subtitles.id));
    } else {
        printf("No subtitles\n");
    }
    if (p->valid_properties_mask & RMFP_stream_properties_picture) {
        printf("Picture: %lux%lu\n", static_cast<unsigned long>(p->picture.width),
               static_cast<unsigned long>(p->picture.height));
    } else {
        printf("No picture\n");
    }
}

// Only prints the choices for a prompt; a typed value is tested separately by check_track_bounds.
// The '*' marks come from stream_properties, while the lists come from metadata.
void print_track_bounds(multi_media_contex_type* pContext, eTrackKind kind)
{
    if (pContext == nullptr) return;
    const RMFPStreamMetadata& m = pContext->metadata;
    const RMFPStreamProperties& p = pContext->stream_properties;
    printf("Choose from:\n");
    switch (kind) {
    case TRACK_VIDEO:
        print_choices(m.Video, m.VideoStreamCount, p.video.id);
        break;
    case TRACK_AUDIO:
        print_choices(m.Audio, m.AudioStreamCount, p.audio.id);
        printf("  -1 to disable audio\n");
        break;
    case TRACK_SPU:
        print_choices(m.Subtitles, m.SubtitlesStreamCount, p.subtitles.id);
        printf("  -1 to disable subtitles\n");
        break;
    case TRACK_PROGRAM:
        // Bounded by the array size as well as by program_count, since the count alone could run
        // past current_pat_entries.
        for (RMuint32 i = 0; i < pContext->current_pat.program_count && i < RMFP_MAX_PAT_PROGRAMS; ++i) {
            printf("   %d\n", pContext->current_pat_entries[i].pmt_pid);
        }
        printf("  0 for next PMT in list\n");
        break;
    case TRACK_VARIANT:
        // Both ends are accepted by check_track_bounds: a VariantCount of 3 allows -1, 0, 1, 2 and
        // 3.
        printf("  -1 .. %lu\n", static_cast<unsigned long>(m.VariantCount));
        break;
    }
}

// Returns RM_OK if value may be selected for this kind of track; otherwise it prints the refused
// value and returns RM_INVALID_PARAMETER. Nothing in the context is changed.
RMstatus check_track_bounds(multi_media_contex_type* pContext, eTrackKind kind, RMint32 value)
{
    if (pContext == nullptr) return RM_FATALINVALIDPOINTER;
    const RMFPStreamMetadata& m = pContext->metadata;
    // Starts as false, so a kind that matches no case is refused.
    bool ok = false;
    switch (kind) {
    case TRACK_VIDEO:
        ok = in_list(m.Video, m.VideoStreamCount, value);
        break;
    case TRACK_AUDIO:
        ok = in_list(m.Audio, m.AudioStreamCount, value);
        break;
    case TRACK_SPU:
        // -1 is no stream id here but the request to disable subtitles, so it passes even when the
        // list is empty.
        ok = value == -1 || in_list(m.Subtitles, m.SubtitlesStreamCount, value);
        break;
    case TRACK_PROGRAM:
        // 0 asks for the next PMT and is valid even with no programs; other values must equal a
        // pmt_pid in the current table.
        ok = value == 0;
        for (RMuint32 i = 0; i < pContext->current_pat.program_count && i < RMFP_MAX_PAT_PROGRAMS; ++i) {
            // Keeping the earlier result in the "or" stops a later entry that does not match from
            // undoing a match.
            ok = ok || pContext->current_pat_entries[i].pmt_pid == value;
        }
        break;
    case TRACK_VARIANT:
        // The cast keeps the comparison signed; against an unsigned count, -1 would convert to a
        // huge number and be refused.
        ok = value >= -1 && value <= static_cast<RMint32>(m.VariantCount);
        break;
    }
    if (ok) return RM_OK;
    printf("Invalid value %ld\n", static_cast<long>(value));
    return RM_INVALID_PARAMETER;
}
