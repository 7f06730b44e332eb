// Demultiplexer data path: packet sync, PCR, PES and section reassembly, and
// delivery to the outputs.
#include <algorithm>
#include <cstring>

#include "platform/media_sdk/demux_internal.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

// Cuts the incoming bytes into 188-byte packets and turns them into what the outputs asked for:
// whole packets, PCR values, sections or elementary-stream data. DCCDemuxTaskSendData finds the
// packets and passes them to demux_packet, which looks up the PID entry, serves PCR and TS
// outputs, then sends the payload down either the section path or the PES path. Reassembly state
// lives in the PID entry and the cut packet in the task, both under the task's recursive mutex.
// Callbacks may run in the middle of this, so deliveries walk a snapshot and closed objects are
// freed when the dispatch ends.
constexpr RMuint32 kPacket = 188;
constexpr size_t kMaxSection = 4096;

// The snapshot may still list an output that an earlier callback disconnected or closed. The
// pointer stays valid until the dispatch ends, but the output must not be served, so the delivery
// loops ask this before using it.
bool still_connected(DCCDemuxTaskPidEntry* e, DCCDemuxOutput* o)
{
    return std::find(e->outputs.begin(), e->outputs.end(), o) != e->outputs.end();
}

// The outputs of an entry as they were when a delivery began: a callback may
// connect or disconnect outputs while the copy is walked. The usual few are
// copied without the heap (this runs for every packet).
class OutputsSnapshot {
   public:
    explicit OutputsSnapshot(const std::vector<DCCDemuxOutput*>& outputs) : n_(outputs.size())
    {
        // Up to eight outputs fit in inline_; a ninth moves the list to heap_. p_ may point into
        // the object itself, which is why copying is deleted.
        if (n_ <= kInline) {
            std::copy(outputs.begin(), outputs.end(), inline_);
            p_ = inline_;
        } else {
            heap_ = outputs;
            p_ = heap_.data();
        }
    }
    OutputsSnapshot(const OutputsSnapshot&) = delete;
    OutputsSnapshot& operator=(const OutputsSnapshot&) = delete;
    DCCDemuxOutput* const* begin() const { return p_; }
    DCCDemuxOutput* const* end() const { return p_ + n_; }

   private:
    static constexpr size_t kInline = 8;
    size_t n_;
    DCCDemuxOutput* inline_[kInline];
    std::vector<DCCDemuxOutput*> heap_;
    DCCDemuxOutput** p_;
};

void deliver(DCCDemuxOutput* o, const RMuint8* a, RMuint32 na, const RMuint8* b = nullptr, RMuint32 nb = 0)
{
    sdk::output_deliver(o, a, na, b, nb);
}

void emit_section(DCCDemuxTaskPidEntry* e, std::vector<RMuint8> sec)
{
    // With the section syntax bit set the section ends in its CRC, and running the CRC over data
    // plus CRC gives 0 when intact. Sections without that bit are passed on unchecked.
    if ((sec[1] & 0x80) != 0 && DCCCrc32Mpeg2(sec.data(), static_cast<RMuint32>(sec.size())) != 0) {
        sdk::trace("demux section crc error", std::to_string(e->profile.pid));
        return;
    }
    OutputsSnapshot outs(e->outputs);
    for (auto* o : outs) {
        if (!still_connected(e, o) || !o->enabled) continue;
        if (o->profile.data_type != EMhwlibDataType_PSI && o->profile.data_type != EMhwlibDataType_DMBOD) continue;
        // An output without filters takes every section that gets here. With several filters one
        // match is enough, and the section is still delivered once.
        bool pass = o->sections.empty();
        for (auto* s : o->sections) {
            if (sdk::section_matches(s->profile.match, sec.data(), static_cast<RMuint32>(sec.size()))) pass = true;
        }
        if (pass) deliver(o, sec.data(), static_cast<RMuint32>(sec.size()));
    }
}

// Appends section bytes and hands out every whole section.
void section_bytes(DCCDemuxTaskPidEntry* e, const RMuint8* p, RMuint32 n)
{
    e->section.insert(e->section.end(), p, p + n);
    // A callback inside emit_section may reset this entry, so sectionStarted and the size are read
    // again on each round. Three bytes are the least that hold the length field.
    while (e->sectionStarted && e->section.size() >= 3) {
        if (e->section[0] == 0xFF) {  // stuffing ends the packet's sections
            e->sectionStarted = false;
            e->section.clear();
            return;
        }
        // The 12-bit length counts the bytes after the first three: 00 B0 0D gives 3 + 13 = 16
        // bytes in total. The largest value would give 4098, which the limit below rejects.
        size_t len = 3 + ((static_cast<size_t>(e->section[1] & 0x0F) << 8) | e->section[2]);
        if (len > kMaxSection) {
            e->sectionStarted = false;
            e->section.clear();
            return;
        }
        if (e->section.size() < len) return;
        // The section is copied out and removed before delivery, so a callback that clears
        // e->section does not touch the bytes being handed out.
        std::vector<RMuint8> sec(e->section.begin(), e->section.begin() + len);
        e->section.erase(e->section.begin(), e->section.begin() + len);
        emit_section(e, std::move(sec));
    }
}

void psi_payload(DCCDemuxTaskPidEntry* e, bool pusi, const RMuint8* p, RMuint32 n)
{
    if (!pusi) {
        if (e->sectionStarted) section_bytes(e, p, n);
        return;
    }
    if (n == 0) return;
    // The pointer field says how many bytes still belong to the previous section. With n = 184 and
    // ptr = 10, bytes 1 to 10 finish the old section and the new one starts at byte 11 with 173
    // bytes. A pointer beyond the payload drops what was gathered, and gathering waits for the
    // next unit start.
    RMuint32 ptr = p[0];
    if (1 + ptr > n) {
        e->sectionStarted = false;
        e->section.clear();
        return;
    }
    if (e->sectionStarted && ptr > 0) section_bytes(e, p + 1, ptr);
    e->section.clear();
    e->sectionStarted = true;
    section_bytes(e, p + 1 + ptr, n - 1 - ptr);
}

// Stream ids whose PES packets have no flags, PTS or header length after the 6-byte start, so
// their data begins at byte 6.
bool header_only_stream(RMuint8 id)
{
    return id == 0xBC || id == 0xBE || id == 0xBF || id == 0xF0 || id == 0xF1 || id == 0xFF || id == 0xF2 || id == 0xF8;
}

// The 33 bits are spread over five bytes with marker bits between them. For 21 00 05 BF 21 the
// parts are 0 + 0 + 65536 + 24448 + 16 = 90000, one second at 90 kHz.
RMuint64 read_pts(const RMuint8* b)
{
    return (static_cast<RMuint64>(b[0] & 0x0E) << 29) | (static_cast<RMuint64>(b[1]) << 22) |
           (static_cast<RMuint64>(b[2] & 0xFE) << 14) | (static_cast<RMuint64>(b[3]) << 7) | (b[4] >> 1);
}

// Strips the PES header; es/esSize is the elementary-stream part of the
// payload (empty while the header is incomplete).
void pes_payload(DCCDemuxTaskPidEntry* e, bool pusi, const RMuint8* p, RMuint32 n, const RMuint8** es, RMuint32* esSize,
                 bool* hasPts, RMuint64* pts)
{
    *es = nullptr;
    *esSize = 0;
    *hasPts = false;
    if (pusi) {
        e->pesStarted = true;
        e->pesHeaderDone = false;
        e->pesHeader.clear();
    }
    if (!e->pesStarted) return;
    if (e->pesHeaderDone) {
        *es = p;
        *esSize = n;
        return;
    }
    RMuint32 used = 0;
    // Bytes are taken singly because the header's length becomes known only as it arrives: 9 at
    // first, 6 for a header-only stream id, or 9 + h[8] once byte 8 is in. With h[8] = 5 it ends
    // at 14 bytes, and the PTS is in bytes 9 to 13. The header may span several packets.
    while (used < n) {
        e->pesHeader.push_back(p[used++]);
        const auto& h = e->pesHeader;
        size_t need = 9;
        // Without the 00 00 01 start code the entry ignores payload until the next unit start.
        if (h.size() >= 4 && (h[0] != 0 || h[1] != 0 || h[2] != 1)) {
            e->pesStarted = false;
            return;
        }
        if (h.size() >= 6 && header_only_stream(h[3])) need = 6;
        if (need == 9 && h.size() >= 9) need = 9 + h[8];
        if (h.size() == need) {
            e->pesHeaderDone = true;
            if (need > 9 && (h[7] & 0x80) != 0 && need >= 14) {
                *hasPts = true;
                *pts = read_pts(&h[9]);
            }
            break;
        }
    }
    if (e->pesHeaderDone) {
        *es = p + used;
        *esSize = n - used;
    }
}

void pes_out(DCCDemuxTaskPidEntry* e, bool pusi, const RMuint8* payload, RMuint32 n)
{
    const RMuint8* es;
    RMuint32 esSize;
    bool hasPts;
    RMuint64 pts = 0;
    pes_payload(e, pusi, payload, n, &es, &esSize, &hasPts, &pts);
    OutputsSnapshot outs(e->outputs);
    for (auto* o : outs) {
        if (!still_connected(e, o) || !o->enabled) continue;
        RMuint32 t = o->profile.data_type;
        if (t == EMhwlibDataType_AudioPES) {
            // PES outputs get the payload with its header, whereas the outputs below get the
            // stripped part.
            if (e->pesStarted) deliver(o, payload, n);
            continue;
        }
        bool esType = o->profile.kind == DCCDemuxOutput_decoder || t == EMhwlibDataType_VideoPayloadWithPTS ||
                      t == EMhwlibDataType_AudioPayloadWithPTS;
        if (!esType) continue;
        // Stored before the size check, so a header that fills its packet to the end still updates
        // the last PTS.
        if (hasPts) {
            o->lastPts = pts;
            o->hasPts = true;
        }
        if (esSize == 0) continue;
        if (o->profile.kind == DCCDemuxOutput_decoder) {
            sdk::sink_write(o, e->profile.pid, es, esSize);
            sdk::decoder_took(o, esSize, hasPts);
        } else {
            o->bytes += esSize;
            deliver(o, es, esSize);
        }
    }
}

// Disabled outputs count too, so sections go on being gathered while their output is switched off.
bool has_type(DCCDemuxTaskPidEntry* e, RMuint32 type)
{
    for (auto* o : e->outputs) {
        if (o->profile.kind == DCCDemuxOutput_data && o->profile.data_type == type) return true;
    }
    return false;
}

}  // namespace

namespace sdk {

void demux_dispatch_end(DCCDemuxTask* task)
{
    // Dispatches can nest, since a callback may re-enter the task under the recursive mutex.
    // Freeing waits for the outermost one, because outer loops may still hold these pointers.
    if (--task->dispatching != 0) return;
    for (auto* p : task->closedPids) delete p;
    for (auto* o : task->closedOutputs) delete o;
    task->closedPids.clear();
    task->closedOutputs.clear();
}

// After this, continuation packets are ignored until a packet with the unit start bit begins a new
// PES packet or section.
void demux_reset_pid(DCCDemuxTaskPidEntry* entry)
{
    entry->pesStarted = false;
    entry->pesHeaderDone = false;
    entry->pesHeader.clear();
    entry->sectionStarted = false;
    entry->section.clear();
}

void demux_packet(DCCDemuxTask* task, const RMuint8* pkt)
{
    if ((pkt[1] & 0x80) != 0) return;  // transport error
    RMuint16 pid = static_cast<RMuint16>(((pkt[1] & 0x1F) << 8) | pkt[2]);
    bool pusi = (pkt[1] & 0x40) != 0;
    RMuint32 afc = (pkt[3] >> 4) & 3;
    RMuint32 off = 4;
    bool pcr = false;
    RMuint64 pcrValue = 0;
    if ((afc & 2) != 0) {
        RMuint32 alen = pkt[4];
        if (alen > 183) return;
        // The PCR needs seven bytes of adaptation field: one of flags and six of clock. Its 33-bit
        // base runs at 90 kHz and the 9-bit extension at 27 MHz, so a base of 90000 with extension
        // 0 gives 27000000, one second.
        if (alen >= 7 && (pkt[5] & 0x10) != 0) {
            const RMuint8* b = pkt + 6;
            RMuint64 base = (static_cast<RMuint64>(b[0]) << 25) | (static_cast<RMuint64>(b[1]) << 17) |
                            (static_cast<RMuint64>(b[2]) << 9) | (static_cast<RMuint64>(b[3]) << 1) | (b[4] >> 7);
            RMuint64 ext = (static_cast<RMuint64>(b[4] & 1) << 8) | b[5];
            pcrValue = base * 300 + ext;
            pcr = true;
        }
        off = 5 + alen;
    }
    DCCDemuxTaskPidEntry* e = nullptr;
    for (auto* p : task->pids) {
        if (p->profile.pid == pid) {
            e = p;
            break;
        }
    }
    if (e == nullptr) return;
    if (pcr) {
        task->lastPcr = pcrValue;
        task->hasPcr = true;
        OutputsSnapshot outs(e->outputs);
        for (auto* o : outs) {
            if (still_connected(e, o) && o->enabled && o->profile.data_type == EMhwlibDataType_PCR) {
                deliver(o, reinterpret_cast<const RMuint8*>(&pcrValue), sizeof pcrValue);
            }
        }
    }
    {
        // Whole packets go out before the payload test below, so TS outputs also receive packets
        // that carry just an adaptation field.
        OutputsSnapshot outs(e->outputs);
        for (auto* o : outs) {
            if (!still_connected(e, o) || !o->enabled) continue;
            RMuint32 t = o->profile.data_type;
            if (t != EMhwlibDataType_TS && t != EMhwlibDataType_TS192) continue;
            sdk::ts_output_packet(o, pkt);
            if (t == EMhwlibDataType_TS) {
                deliver(o, pkt, kPacket);
            } else {  // one piece: a zero time stamp, then the packet
                RMuint8 rec[4 + kPacket] = {};
                memcpy(rec + 4, pkt, kPacket);
                deliver(o, rec, sizeof rec);
            }
        }
    }
    if ((afc & 1) == 0 || off >= kPacket) return;
    const RMuint8* payload = pkt + off;
    RMuint32 n = kPacket - off;
    // One PSI or DMBOD data output puts the whole entry on the section path; its payload then does
    // not reach pes_out.
    if (has_type(e, EMhwlibDataType_PSI) || has_type(e, EMhwlibDataType_DMBOD)) {
        psi_payload(e, pusi, payload, n);
    } else if (demux_priority_passes(e, pkt)) {
        pes_out(e, pusi, payload, n);
    }
}

}  // namespace sdk

RMstatus DCCDemuxTaskSendData(struct DCCDemuxTask* pTask, const RMuint8* pData, RMuint32 size)
{
    if (pTask == nullptr || (pData == nullptr && size > 0)) return RM_FATALINVALIDPOINTER;
    std::lock_guard<std::recursive_mutex> lock(pTask->mutex);
    if (pTask->stopped) return RM_OK;
    ++pTask->dispatching;
    while (size > 0) {
        if (pTask->carrySize > 0) {
            // Out of sync, one byte more than a packet is gathered, so that the sync byte of the
            // following packet can confirm this one.
            RMuint32 want = pTask->inSync ? kPacket : kPacket + 1;
            RMuint32 n = std::min(want - pTask->carrySize, size);
            memcpy(pTask->carry + pTask->carrySize, pData, n);
            pTask->carrySize += n;
            pData += n;
            size -= n;
            if (pTask->carrySize < want) break;
            if (pTask->carry[0] == 0x47 && (pTask->inSync || pTask->carry[kPacket] == 0x47)) {
                sdk::demux_packet(pTask, pTask->carry);
                pTask->inSync = true;
                // The extra byte, if one was gathered, is the next packet's sync byte and becomes
                // the start of the new carry.
                pTask->carrySize = want - kPacket;
                if (pTask->carrySize > 0) pTask->carry[0] = pTask->carry[kPacket];
            } else {
                pTask->inSync = false;
                // The search starts at 1 to get past the rejected byte. If the next 0x47 is at
                // index 5, the bytes from there move to the front and the loop refills the carry;
                // if there is none, the carry empties.
                const void* next = memchr(pTask->carry + 1, 0x47, pTask->carrySize - 1);
                RMuint32 at = next == nullptr ? pTask->carrySize
                                              : static_cast<RMuint32>(static_cast<const RMuint8*>(next) - pTask->carry);
                memmove(pTask->carry, pTask->carry + at, pTask->carrySize - at);
                pTask->carrySize -= at;
            }
            continue;
        }
        if (pData[0] != 0x47) {
            const void* next = memchr(pData, 0x47, size);
            RMuint32 skip = next == nullptr ? size : static_cast<RMuint32>(static_cast<const RMuint8*>(next) - pData);
            pData += skip;
            size -= skip;
            pTask->inSync = false;
            continue;
        }
        // With exactly 188 bytes left there is no following byte to compare, and the packet is
        // taken as it is. A shorter rest goes to the carry and is checked there.
        if (!pTask->inSync && size > kPacket && pData[kPacket] != 0x47) {  // a false sync byte in junk
            ++pData;
            --size;
            continue;
        }
        if (size >= kPacket) {
            sdk::demux_packet(pTask, pData);
            pTask->inSync = true;
            pData += kPacket;
            size -= kPacket;
        } else {
            memcpy(pTask->carry, pData, size);
            pTask->carrySize = size;
            size = 0;
        }
    }
    sdk::demux_dispatch_end(pTask);
    return RM_OK;
}
