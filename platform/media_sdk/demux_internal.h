// Inside the demultiplexer: task, PID entries, outputs and section entries.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/media_sdk/demux.h"

struct DCCTSOutEntry;

struct DCCSectionEntry {
    DCCDemuxTask* task;
    DCCSectionEntryProfile profile;
    DCCDemuxOutput* output;
};

struct DCCDemuxOutput {
    DCCDemuxTask* task;
    DCCDemuxOutputProfile profile;
    bool enabled;
    std::vector<DCCSectionEntry*> sections;
    // Decoder sink.
    std::string sinkPath;
    int sinkFd;
    RMuint64 bytes;
    RMuint64 lastPts;
    bool hasPts;
    // Module id (0 until first needed), TS packets taken, the TS out it feeds.
    RMuint32 moduleId;
    RMuint64 packets;
    DCCTSOutEntry* tsOut;
};

struct DCCDemuxTaskPidEntry {
    DCCDemuxTask* task;
    DCCDemuxTaskPidEntryProfile profile;
    int refs;
    std::vector<DCCDemuxOutput*> outputs;
    // PES: header bytes gathered until the header is whole.
    bool pesStarted;
    bool pesHeaderDone;
    std::vector<RMuint8> pesHeader;
    // Sections: the one being gathered.
    bool sectionStarted;
    std::vector<RMuint8> section;
};

struct DCCDemuxTask {
    std::recursive_mutex mutex;
    RMuint32 moduleId;
    std::vector<DCCDemuxTaskPidEntry*> pids;
    std::vector<DCCDemuxOutput*> outputs;
    std::vector<DCCSectionEntry*> sections;
    RMuint8 carry[189];  // a packet cut by the piece end, plus the next sync byte while out of sync
    RMuint32 carrySize;
    bool inSync;  // false after junk: the next sync byte must be followed by another
    // Entries and outputs closed by a callback while data is being
    // dispatched are freed once the dispatch ends.
    int dispatching;
    std::vector<DCCDemuxTaskPidEntry*> closedPids;
    std::vector<DCCDemuxOutput*> closedOutputs;
    RMuint64 lastPcr;
    bool hasPcr;
    bool stopped;  // DCCStopDemuxTask: data is dropped until DCCPlayDemuxTask
};

namespace sdk {
// The task whose module id this is, or null.
DCCDemuxTask* demux_task_for(RMuint32 moduleId);
void demux_packet(DCCDemuxTask* task, const RMuint8* pkt);
void demux_reset_pid(DCCDemuxTaskPidEntry* entry);
// PSF filter match of a whole section.
bool section_matches(const PSFMatchSection_type& f, const RMuint8* sec, RMuint32 size);
// Decoder sink: appends elementary-stream bytes under the board's run folder.
void sink_write(DCCDemuxOutput* out, RMuint16 pid, const RMuint8* data, RMuint32 size);
void sink_close(DCCDemuxOutput* out);
// False for a packet whose transport_priority bit a decoder output of the
// entry does not take (demux_priority.cpp).
bool demux_priority_passes(const DCCDemuxTaskPidEntry* entry, const RMuint8* pkt);
// The last PTS (90 kHz) a decoder output of any task delivered to this
// consumer module; false before the first.
bool demux_consumer_pts(RMuint32 consumerModuleId, RMuint64* pPts90);
// A whole packet reached an enabled TS output: its in-band commands and TS out.
void ts_output_packet(DCCDemuxOutput* out, const RMuint8* pkt);
void inband_packet(DCCDemuxOutput* out, const RMuint8* pkt);
// RUAGetProperty of a demultiplexer output's module: false for other modules.
bool inband_get_property(RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 size, RMstatus* pStatus);
// The output is going away: its in-band commands go, its TS out stops.
void demux_output_closing(DCCDemuxOutput* out);
void ts_out_detach(DCCDemuxOutput* out);
}  // namespace sdk
