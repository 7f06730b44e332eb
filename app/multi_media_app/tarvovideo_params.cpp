// The video plug-in's parameter tables of PID outputs, PES outputs and
// section filters.
#include "app/multi_media_app/tarvovideo.h"

namespace {
// Every row of the PID and PES tables uses this one output type. The three constants below fill
// the last column, where only the two whole-stream TS rows use kFull.
constexpr RMuint32 kDma = RMLibPlayDemuxOutputType_DMA;
constexpr RMuint32 kBackward = 0, kFull = 1, kNoDelay = 2;
}  // namespace

// The initialisers are positional, so each value must keep the order of the struct's fields.
// TARVO_PID_ROWS fixes the length: a surplus row does not compile, and a missing one leaves a
// zero-filled entry at the end. Only the PAT, PMT and BIFS rows name a section type. Rows with a
// null callback (BIFS, PCR, OD) name no function to receive their data.
struct RMlibplay_pid_output_entry_parameters RMlibplay_pid_output_parameters1[TARVO_PID_ROWS] = {
    {RMFP_pid_type_pat, RMlibplay_section_type_pat, EMhwlibDataType_PSI, 4, 14, true, 0, 0, 0, PATCallback, nullptr,
     kDma, kNoDelay},
    {RMFP_pid_type_pmt, RMlibplay_section_type_pmt, EMhwlibDataType_PSI, 4, 14, true, 0, 0, 0, PMTCallback, nullptr,
     kDma, kNoDelay},
    {RMFP_pid_type_bifs, RMlibplay_section_type_bifs, EMhwlibDataType_PSI, 4, 14, true, 0, 0, 64, nullptr, nullptr,
     kDma, kNoDelay},
    {RMFP_pid_type_video, RMlibplay_section_type_none, EMhwlibDataType_VideoPayloadWithPTS, 16, 15, false, 32768, 128,
     64, SaveVideoCallback, nullptr, kDma, kBackward},
    {RMFP_pid_type_audio, RMlibplay_section_type_none, EMhwlibDataType_AudioPayloadWithPTS, 16, 15, false, 32768, 128,
     64, SaveAudioCallback, nullptr, kDma, kBackward},
    {RMFP_pid_type_subpictures, RMlibplay_section_type_none, EMhwlibDataType_AudioPES, 16, 15, false, 0, 0, 0,
     SendOrSaveSPUCallback, nullptr, kDma, kNoDelay},
    {RMFP_pid_type_pcr, RMlibplay_section_type_none, EMhwlibDataType_PCR, 4, 14, false, 0, 0, 0, nullptr, nullptr, kDma,
     kBackward},
    {RMFP_pid_type_od, RMlibplay_section_type_none, EMhwlibDataType_DMBOD, 4, 14, true, 0, 0, 0, nullptr, nullptr, kDma,
     kNoDelay},
    {RMFP_pid_type_ttx, RMlibplay_section_type_none, EMhwlibDataType_AudioPES, 4, 15, true, 0, 0, 0, TTXCallback,
     nullptr, kDma, kNoDelay},
    {RMFP_pid_type_ts, RMlibplay_section_type_none, EMhwlibDataType_TS, 32, 15, false, 32768, 0, 64, SaveTSCallback,
     nullptr, kDma, kFull},
    {RMFP_pid_type_input_record, RMlibplay_section_type_none, EMhwlibDataType_TS, 32, 15, false, 32768, 0, 64,
     SaveInputRecordCallback, nullptr, kDma, kFull},
    {RMFP_pid_type_custom, RMlibplay_section_type_none, EMhwlibDataType_TS, 16, 15, true, 0, 0, 0, CustomPIDCallback,
     nullptr, kDma, kNoDelay},
};

// These entries have no section type and no second pointer, so rows cannot be copied over from the
// PID table unchanged. Video and audio carry the same numbers as there. Subpictures differ: here
// they arrive as payload with PTS and use 4096, 128, 64, where the PID row uses AudioPES and three
// zeros.
struct RMlibplay_pes_output_entry_parameters RMlibplay_pes_output_parameters1[TARVO_PES_ROWS] = {
    {RMlibplay_pes_type_video, EMhwlibDataType_VideoPayloadWithPTS, 16, 15, false, 32768, 128, 64, SaveVideoCallback,
     kDma, kBackward},
    {RMlibplay_pes_type_audio, EMhwlibDataType_AudioPayloadWithPTS, 16, 15, false, 32768, 128, 64, SaveAudioCallback,
     kDma, kBackward},
    {RMlibplay_pes_type_subpictures, EMhwlibDataType_AudioPayloadWithPTS, 16, 14, false, 4096, 128, 64,
     SendOrSaveSPUCallback, kDma, kBackward},
};

// Expands to one braced initialiser for the filter member, with the table id in its last part. The
// macro is undefined again after the table.
#define TABLE_FILTER(id)            \
    {                               \
        0xFF, 0xFF, {0xFF}, {0xFF}, \
        {                           \
            id                      \
        }                           \
    }
// An MPEG-2 section starts with its table id: 0x00 for a PAT, 0x02 for a PMT, 0x04 for a scene
// description, and 0x80 is in the user private range.
struct RMlibplay_section_entry_parameters RMlibplay_section_parameters1[TARVO_SECTION_ROWS] = {
    {RMlibplay_section_type_pat, TABLE_FILTER(0x00)},
    {RMlibplay_section_type_pmt, TABLE_FILTER(0x02)},
    {RMlibplay_section_type_bifs, TABLE_FILTER(0x04)},
    {RMlibplay_section_type_custom, TABLE_FILTER(0x80)},
};
#undef TABLE_FILTER
