// MPEG system index of a transport stream: one entry per random-access
// picture of one video PID (its PTS and the stream offset of the packet that
// starts it). An index creator builds it from the demultiplexed stream; the
// index lives in memory or also in an index file, from which a later run
// resumes an unfinished index; trick play searches it by PTS.
#pragma once

#include "platform/media_sdk/rm_types.h"

struct RMMpegSystemIndex;
struct RMMpegSystemIndexCreator;

// Video codecs of index creation.
enum {
    RMMpegSystemIndexCodec_MPEG2 = 34,
    RMMpegSystemIndexCodec_MPEG4 = 35,
    RMMpegSystemIndexCodec_H264 = 36,
    RMMpegSystemIndexCodec_VC1 = 37,
    RMMpegSystemIndexCodec_AVS = 38,
};

struct RMMpegSystemIndexEntry {
    RMuint64 pts;     // 90 kHz
    RMuint64 offset;  // bytes from the start of the stream
};

// Index file: "RMSI", version (u32 LE, 1), then 16-byte entries {pts,
// offset} (u64 LE each) in stream order.
enum { RMMpegSystemIndexFileHeaderSize = 8, RMMpegSystemIndexFileEntrySize = 16 };

RMstatus RMMpegSystemIndex_create(struct RMMpegSystemIndex** ppIndex);
// An index whose entries are also appended to the file at path. An existing
// file is kept for RMMpegSystemIndex_load_partial_index; the first entry
// added without a load starts the file afresh.
RMstatus RMMpegSystemIndex_create_file(const RMascii* path, struct RMMpegSystemIndex** ppIndex);
// The index an index file holds, read whole and kept in memory (the file
// is left as it is). RM_ERROR for a missing file or one that is no index.
RMstatus RMMpegSystemIndex_open_file(const RMascii* path, struct RMMpegSystemIndex** ppIndex);
RMstatus RMMpegSystemIndex_close(struct RMMpegSystemIndex* pIndex);
// Takes the entries of the index file a previous run left. The last entry
// is dropped (from the file too): the picture it marks may be cut, and the
// stream is read again from its offset, which *pOffset receives and from
// which the creator counts on. RM_ERROR for an index without a file or a
// file that is no index (which is then started afresh); a cut last record
// and entries out of stream order end what is taken.
RMstatus RMMpegSystemIndex_load_partial_index(struct RMMpegSystemIndex* pIndex, RMuint64* pOffset);
// Positions the index at the last picture at or before pts (90 kHz); where
// the PTS restarts within the stream, the candidate nearest the file
// position wins. RM_ERROR when no entry is at or before pts.
RMstatus RMMpegSystemIndex_seek(struct RMMpegSystemIndex* pIndex, RMuint64 pts, RMuint64 filePosition);
// The entry of the last seek (RM_ERROR before any).
RMstatus RMMpegSystemIndex_get_position(struct RMMpegSystemIndex* pIndex, RMuint32* pEntry);
RMuint32 RMMpegSystemIndex_get_entry_count(struct RMMpegSystemIndex* pIndex);
RMstatus RMMpegSystemIndex_get_entry(struct RMMpegSystemIndex* pIndex, RMuint32 entry,
                                     struct RMMpegSystemIndexEntry* pEntry);
// Stream bytes the index covers (the creator's next offset).
RMuint64 RMMpegSystemIndex_get_demuxed_size(struct RMMpegSystemIndex* pIndex);

// A creator fed transport packets of packetSize bytes (188, or 192 with a
// 4-byte time stamp in front) adds the random-access pictures of its PID.
RMstatus RMMpegSystemIndexCreator_init(struct RMMpegSystemIndex* pIndex, RMuint32 packetSize,
                                       struct RMMpegSystemIndexCreator** ppCreator);
RMstatus RMMpegSystemIndexCreator_close(struct RMMpegSystemIndexCreator* pCreator);
// The PID (and sub-stream, 0 for transport streams) and codec to index;
// RM_PARAMETER_OUT_OF_RANGE for a codec outside the five above.
RMstatus RMMpegSystemIndexCreator_set_pid(struct RMMpegSystemIndexCreator* pCreator, RMuint16 pid, RMuint8 substream,
                                          RMuint32 codec);
// Stream bytes in order, cut anywhere; bytes out of packet sync are skipped
// but counted.
RMstatus RMMpegSystemIndexCreator_send_data(struct RMMpegSystemIndexCreator* pCreator, const RMuint8* pData,
                                            RMuint32 size);
