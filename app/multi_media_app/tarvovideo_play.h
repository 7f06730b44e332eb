// Video plug-in: program choice from the PAT and PMT, the ordered Play and
// Stop of its devices, the play, stop and quit actions, command processing,
// the demultiplexer recovery, and the stream switches with the PES table.
#pragma once

#include "app/multi_media_app/tarvovideo.h"

// The state the main loop reads in ProcessActionGoto.
typedef enum {
    RMProcess_key_goto_none = 15,
    RMProcess_key_goto_noaction = 16,
    RMProcess_key_goto_cleanup = 17,
} RMProcess_key_goto;

// Devices of Play and Stop.
enum {
    TARVO_DEVICE_STC = 0x01,
    TARVO_DEVICE_VIDEO = 0x02,
    TARVO_DEVICE_AUDIO = 0x04,
    TARVO_DEVICE_DEMUX = 0x08,
    TARVO_DEVICE_SPU = 0x10,
    TARVO_DEVICES_ALL_BUT_SPU = 0x0F,
};

// Switches program: the PMT PID given, or the next program for 0.
RMstatus set_pmt(struct RMLibPlayHandle* pHandle, RMuint32 pmtPid);
// Sets (version byte) or resets the version filter of the PAT or PMT section entry.
RMstatus update_section_filter_version(struct RMLibPlayHandle* pHandle, RMuint32 sectionType, RMbool reset,
                                       RMuint8 version);

RMstatus Stop(struct RMLibPlayHandle* pHandle, RMuint32 devices, RMuint32 mode, RMbool keep_sequence,
              RMbool clear_events);
RMstatus Play(struct RMLibPlayHandle* pHandle, RMuint32 devices, RMuint32 mode);

RMstatus basic_action_play(struct RMLibPlayHandle* pHandle, RMuint32 mask, RMuint32 mode);
RMstatus basic_action_next_pict(struct RMLibPlayHandle* pHandle);
RMstatus basic_action_stop(struct RMLibPlayHandle* pHandle, RMuint32 mask, RMuint32 mode);
RMstatus basic_action_demux_normal(struct RMLibPlayHandle* pHandle);
RMstatus basic_action_quit(struct RMLibPlayHandle* pHandle);
RMstatus basic_action_switch_program(struct RMLibPlayHandle* pHandle, RMint32 pmtPid);

// Runs the command given, or fetches one (waiting up to timeoutUs) when
// pCommand is null; returns an RMProcess_key_goto.
RMuint32 process_key(struct RMLibPlayHandle* pHandle, struct RMFPPlaybackCommand* pCommand, RMuint32 timeoutUs,
                     RMuint32 reserved);

// Stops everything, forgets the PAT and plays the demultiplexer again: the
// next PAT selects the program anew.
RMstatus RecoverRmPendStatus(struct RMLibPlayHandle* pHandle);

// ---- Stream switches and the PES table ----------------------------------------------
RMstatus basic_action_switch_video(struct RMLibPlayHandle* pHandle, RMint32 stream);
RMstatus basic_action_switch_audio(struct RMLibPlayHandle* pHandle, RMint32 stream);
RMstatus basic_action_switch_spu(struct RMLibPlayHandle* pHandle, RMint32 stream);
RMstatus switch_video(struct RMLibPlayHandle* pHandle, RMint32 stream, RMuint32* pExit);
RMstatus switch_audio(struct RMLibPlayHandle* pHandle, RMint32 stream, RMuint32* pExit);
RMstatus switch_spu(struct RMLibPlayHandle* pHandle, RMint32 stream, RMuint32* pExit);
RMstatus init_pes_table(struct RMLibPlayHandle* pHandle);
RMstatus create_pes(struct RMLibPlayHandle* pHandle, struct RMlibplay_pes_profile* pProfile);
// mask: 1 video, 2 audio, 4 subpictures, 8 other.
RMstatus delete_pes_related_tables(struct RMLibPlayHandle* pHandle, RMuint32 mask);
RMstatus init_audio_pes_profile(struct RMLibPlayHandle* pHandle, struct RMlibplay_pes_profile* pProfile, RMuint32 index,
                                const RMascii** pCodecName);

// True for the two transport-stream system types.
bool tarvo_is_transport_stream(struct RMLibPlayHandle* pHandle);
