// MPEG system index creator: finds the random-access pictures of one video
// PID in a transport stream and adds them to the index.
#include <algorithm>
#include <new>
#include <string>

#include "platform/media_sdk/mpeg_index_internal.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

// Cuts a byte stream into transport packets, gathers the start of each PES packet on the chosen
// PID, and looks there for the first picture start code. If that picture is a random-access one,
// its PTS and the stream offset of the packet that began the PES go into the index. Data flows
// from send_data through packet and decide to index_add, all under the index's mutex. A PID must
// be set before packets count, and those sent earlier are passed over.
constexpr RMuint32 kTsPacket = 188;
constexpr size_t kScan = 8192;  // PES bytes searched for the picture type

// kLookOn means the start code doesn't settle the picture type; kNeedMore means it would, but the
// deciding byte hasn't arrived yet.
enum Picture { kKey, kOther, kLookOn, kNeedMore };

struct Pes {
    bool open = false;
    bool decided = false;
    RMuint64 offset = 0;  // of the packet that starts it
    std::vector<RMuint8> bytes;
    size_t scanFrom = 0;
};

// What the start code 00 00 01 q[0] says of the picture; q has n bytes.
Picture classify(RMuint32 codec, const RMuint8* q, size_t n)
{
    RMuint8 c = q[0];
    switch (codec) {
    case RMMpegSystemIndexCodec_MPEG2:
        if (c != 0x00) return kLookOn;
        if (n < 3) return kNeedMore;
        return ((q[2] >> 3) & 7) == 1 ? kKey : kOther;  // picture_coding_type I
    case RMMpegSystemIndexCodec_MPEG4:
        if (c != 0xB6) return kLookOn;
        if (n < 2) return kNeedMore;
        return (q[1] >> 6) == 0 ? kKey : kOther;  // I-VOP
    case RMMpegSystemIndexCodec_H264:
        // The low five bits are the NAL unit type: 0x65 gives 5 and is a key, 0x41 gives 1 and is
        // not, and 0x67 gives 7, so the search goes on.
        if ((c & 0x1F) == 5) return kKey;  // IDR slice
        return (c & 0x1F) == 1 ? kOther : kLookOn;
    case RMMpegSystemIndexCodec_VC1:
        if (c == 0x0F || c == 0x0E) return kKey;  // sequence header, entry point
        return c == 0x0D ? kOther : kLookOn;
    default:                         // AVS
        if (c == 0xB3) return kKey;  // I picture
        return c == 0xB6 ? kOther : kLookOn;
    }
}

// Joins the 33 PTS bits and drops the marker bits between them. The bytes 21 00 05 BF 21 give
// 65536 + 24448 + 16 = 90000, one second at 90 kHz.
RMuint64 read_pts(const RMuint8* b)
{
    return (static_cast<RMuint64>(b[0] & 0x0E) << 29) | (static_cast<RMuint64>(b[1]) << 22) |
           (static_cast<RMuint64>(b[2] & 0xFE) << 14) | (static_cast<RMuint64>(b[3]) << 7) | (b[4] >> 1);
}

bool known_codec(RMuint32 codec)
{
    return codec >= RMMpegSystemIndexCodec_MPEG2 && codec <= RMMpegSystemIndexCodec_AVS;
}

}  // namespace

struct RMMpegSystemIndexCreator {
    RMMpegSystemIndex* index;
    RMuint32 packetSize;
    bool hasPid = false;
    RMuint16 pid = 0;
    RMuint32 codec = 0;
    // Holds less than one packet between calls, so a packet cut across two buffers is still found.
    std::vector<RMuint8> pending;  // bytes not yet taken as packets
    Pes pes;

    // Decides the open PES once its header and first picture are in.
    void decide()
    {
        const auto& b = pes.bytes;
        if (b.size() < 9) return;
        if (b[0] != 0 || b[1] != 0 || b[2] != 1 || (b[7] & 0x80) == 0 || b[8] < 5) {
            pes.decided = true;  // no PES start or no PTS: nothing to index
            return;
        }
        // The elementary stream starts after the 9 fixed bytes and the optional header, so at byte
        // 14 for a header length of 5.
        size_t es = 9 + static_cast<size_t>(b[8]);
        if (b.size() < es) return;
        RMuint64 pts = read_pts(&b[9]);
        size_t i = std::max(pes.scanFrom, es);
        for (; i + 3 < b.size(); ++i) {
            if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1) continue;
            Picture p = classify(codec, &b[i + 3], b.size() - i - 3);
            // Stopping here leaves i on this start code, so the next packet's bytes are judged
            // from the same place.
            if (p == kNeedMore) break;
            if (p == kLookOn) continue;
            if (p == kKey) sdk::index_add(index, {pts, pes.offset});
            pes.decided = true;
            return;
        }
        // The last three bytes are looked at again next time, since a start code may be split
        // between packets.
        pes.scanFrom = i;
        if (b.size() >= kScan) pes.decided = true;
    }

    void packet(const RMuint8* record, RMuint64 offset)
    {
        // In 192-byte records this skips the 4-byte time stamp; in 188-byte ones it adds 0.
        const RMuint8* pkt = record + (packetSize - kTsPacket);
        // The top bit is the transport error flag, and the fields of such a packet can't be relied
        // on.
        if ((pkt[1] & 0x80) != 0 || !hasPid) return;
        RMuint16 p = static_cast<RMuint16>(((pkt[1] & 0x1F) << 8) | pkt[2]);
        if (p != pid) return;
        RMuint32 afc = (pkt[3] >> 4) & 3;
        RMuint32 off = 4;
        if ((afc & 2) != 0) {
            if (pkt[4] > 183) return;
            // Skips the length byte and the adaptation field it counts; a length of 183 gives 188,
            // which leaves no payload.
            off = 5 + pkt[4];
        }
        // A payload unit start begins a new PES and drops an older one still undecided.
        if ((pkt[1] & 0x40) != 0) {
            pes = Pes();
            pes.open = true;
            pes.offset = offset;
        }
        if ((afc & 1) == 0 || off >= kTsPacket || !pes.open || pes.decided) return;
        // Room is left here, because a PES that has reached kScan bytes is already decided and was
        // turned away above.
        size_t take = std::min<size_t>(kTsPacket - off, kScan - pes.bytes.size());
        pes.bytes.insert(pes.bytes.end(), pkt + off, pkt + off + take);
        decide();
    }
};

RMstatus RMMpegSystemIndexCreator_init(struct RMMpegSystemIndex* pIndex, RMuint32 packetSize,
                                       struct RMMpegSystemIndexCreator** ppCreator)
{
    if (pIndex == nullptr || ppCreator == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMMpegSystemIndexCreator_init", std::to_string(packetSize));
    RMstatus st = sdk::fault("RMMpegSystemIndexCreator_init");
    if (st != RM_OK) return st;
    if (packetSize != kTsPacket && packetSize != kTsPacket + 4) return RM_PARAMETER_OUT_OF_RANGE;
    auto* c = new (std::nothrow) RMMpegSystemIndexCreator();
    if (c == nullptr) return RM_FATALOUTOFMEMORY;
    c->index = pIndex;
    c->packetSize = packetSize;
    *ppCreator = c;
    return RM_OK;
}

RMstatus RMMpegSystemIndexCreator_close(struct RMMpegSystemIndexCreator* pCreator)
{
    if (pCreator == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMMpegSystemIndexCreator_close");
    delete pCreator;
    return RM_OK;
}

RMstatus RMMpegSystemIndexCreator_set_pid(struct RMMpegSystemIndexCreator* pCreator, RMuint16 pid, RMuint8 substream,
                                          RMuint32 codec)
{
    if (pCreator == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMMpegSystemIndexCreator_set_pid",
               std::to_string(pid) + " " + std::to_string(substream) + " " + std::to_string(codec));
    RMstatus st = sdk::fault("RMMpegSystemIndexCreator_set_pid");
    if (st != RM_OK) return st;
    if (pid > 0x1FFF || !known_codec(codec)) return RM_PARAMETER_OUT_OF_RANGE;
    std::lock_guard<std::mutex> lock(pCreator->index->mutex);
    pCreator->hasPid = true;
    pCreator->pid = pid;
    pCreator->codec = codec;
    // Bytes gathered for the previous PID must not be judged as the new PID's picture or by its
    // codec.
    pCreator->pes = Pes();
    return RM_OK;
}

RMstatus RMMpegSystemIndexCreator_send_data(struct RMMpegSystemIndexCreator* pCreator, const RMuint8* pData,
                                            RMuint32 size)
{
    if (pCreator == nullptr || (pData == nullptr && size > 0)) return RM_FATALINVALIDPOINTER;
    RMMpegSystemIndex* index = pCreator->index;
    std::lock_guard<std::mutex> lock(index->mutex);
    auto& buf = pCreator->pending;
    // Must be worked out before the two updates below: with 1000 bytes counted and 60 still
    // pending, buf[0] lies at 940.
    RMuint64 base = index->demuxed - buf.size();  // stream offset of buf[0]
    buf.insert(buf.end(), pData, pData + size);
    index->demuxed += size;
    const RMuint32 n = pCreator->packetSize;
    const RMuint32 sync = n - kTsPacket;
    size_t at = 0;
    while (buf.size() - at >= n) {
        if (buf[at + sync] != 0x47) {
            // Out of sync, the search moves on one byte at a time, and since at keeps counting,
            // later packets still get their true offsets.
            ++at;
            continue;
        }
        pCreator->packet(&buf[at], base + at);
        at += n;
    }
    buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(at));
    return RM_OK;
}
