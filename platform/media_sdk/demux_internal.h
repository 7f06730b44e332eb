// Inside the demultiplexer: task, PID entries, outputs and section entries.
#pragma once

#include <deque>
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
    // Data output: what it took from RUASendData, until asked for it.
    std::deque<std::vector<RMuint8>> held;
    size_t heldBytes;
    // Decoder output: bytes in its decoder's data FIFO since the last stop.
    RMuint64 fifoBytes;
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
    bool stopped;    // DCCStopDemuxTask: data is dropped until DCCPlayDemuxTask
    bool holding;    // taking data from RUASendData: the outputs hold what they get
    bool dataReady;  // the data-ready event is set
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
// The end of a dispatch: entries and outputs closed meanwhile are freed.
void demux_dispatch_end(DCCDemuxTask* task);
// Data for an output's callback: handed at once, or held while the task
// takes data from RUASendData (demux_hold.cpp).
void output_deliver(DCCDemuxOutput* o, const RMuint8* a, RMuint32 na, const RMuint8* b, RMuint32 nb);
// Elementary-stream bytes reached a decoder output; pictureStart: they begin
// a PES packet with a PTS.
void decoder_took(DCCDemuxOutput* o, RMuint32 size, bool pictureStart);
// RUASendData's data to the task: its outputs hold what they get.
RMstatus demux_send_held(DCCDemuxTask* task, const RMuint8* data, RMuint32 size);
// A stopped task: held data and the decoders' FIFOs are emptied.
void demux_drop_held(DCCDemuxTask* task);
// RUAGetProperty of a decoder's data FIFO: false for other properties.
bool fifo_get_property(RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 size, RMstatus* pStatus);
// Bytes the decoder outputs of every task put in this consumer's FIFO.
RMuint64 demux_consumer_fifo_bytes(RMuint32 consumerModuleId);
}  // namespace sdk
