// What the playback library prints about the playing stream.
#include "platform/media_sdk/playing_info.h"

#include <cstdio>

#include "platform/media_sdk/rmlibplay_run.h"
#include "platform/media_sdk/sdk_internal.h"

// Writes playback state and transport stream tables to standard output with printf. The playing
// info call records its request through sdk::trace, then lets sdk::fault end it early with another
// status before anything is printed. The two table printers skip both steps and depend only on the
// structure passed in. A null pointer gets RM_FATALINVALIDPOINTER in all three.
RMstatus rmlibplay_demux_common_print_playing_info(struct RMLibPlayHandle* pHandle, RMint32 type, RMint32 parameter)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("rmlibplay_demux_common_print_playing_info", std::to_string(type) + " " + std::to_string(parameter));
    RMstatus st = sdk::fault("rmlibplay_demux_common_print_playing_info");
    if (st != RM_OK) return st;
    // The status of the time query below is not checked, so this start value is what gets printed
    // if the call leaves timeMs untouched.
    RMuint64 timeMs = 0;
    RMLibPlayGetPlaybackTime(pHandle, &timeMs);
    printf("Playing: %llu ms, %llu bytes read\n", static_cast<unsigned long long>(timeMs),
           static_cast<unsigned long long>(pHandle->statistics.data_read));
    printf("Streams: video %ld, audio %ld, subtitles %ld\n", static_cast<long>(pHandle->current_stream_id.video),
           static_cast<long>(pHandle->current_stream_id.audio),
           static_cast<long>(pHandle->current_stream_id.subtitles));
    return RM_OK;
}

RMstatus print_pat(const struct DCCPATInfoType* pPat)
{
    if (pPat == nullptr) return RM_FATALINVALIDPOINTER;
    // Caps the loop at the table limit whatever count says; the header line prints the capped
    // number too.
    RMuint32 programs = pPat->count < DCC_PAT_MAX_PROGRAMS ? pPat->count : DCC_PAT_MAX_PROGRAMS;
    printf("PAT: %u programs\n", static_cast<unsigned>(programs));
    for (RMuint32 i = 0; i < programs; ++i) {
        printf("  program %u PMT PID 0x%x\n", pPat->program_number[i], pPat->program_map_pid[i]);
    }
    return RM_OK;
}

RMstatus print_pmt(const struct DCCPMTInfoType* pPmt)
{
    if (pPmt == nullptr) return RM_FATALINVALIDPOINTER;
    // Same cap as in print_pat, so a larger count cannot push the loop past DCC_PMT_MAX_STREAMS.
    RMuint32 streams = pPmt->count < DCC_PMT_MAX_STREAMS ? pPmt->count : DCC_PMT_MAX_STREAMS;
    printf("PMT: %u streams, PCR PID 0x%x\n", static_cast<unsigned>(streams), pPmt->pcr_pid);
    for (RMuint32 i = 0; i < streams; ++i) {
        printf("  stream type 0x%02x PID 0x%x\n", pPmt->stream[i].stream_type, pPmt->stream[i].elementary_pid);
    }
    return RM_OK;
}
