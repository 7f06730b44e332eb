// Transport priority of decoder outputs: an output opened for the packets
// of one transport_priority value (EMhwlibTransportPriority_0 or _1) makes
// its PID entry take only those packets, as when a PID carries two streams
// told apart by that bit (a lossless audio stream and its core).
#include "platform/media_sdk/demux_internal.h"
#include "platform/media_sdk/rmlibplay_demux.h"

namespace sdk {

bool demux_priority_passes(const DCCDemuxTaskPidEntry* entry, const RMuint8* pkt)
{
    bool high = (pkt[1] & 0x20) != 0;
    for (const DCCDemuxOutput* o : entry->outputs) {
        if (o->profile.kind != DCCDemuxOutput_decoder) continue;
        RMuint32 wanted = o->profile.audio_ts_priority;
        if (wanted == EMhwlibTransportPriority_0 && high) return false;
        if (wanted == EMhwlibTransportPriority_1 && !high) return false;
    }
    return true;
}

}  // namespace sdk
