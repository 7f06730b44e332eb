// PSI: CRC-32/MPEG-2, the section filter, the PAT and PMT parsers and the
// stream kind of a PMT entry.
#include <cstring>

#include "platform/media_sdk/demux_internal.h"

namespace {

// Checks and decodes MPEG-2 program tables. The PAT and PMT parsers first pass a section through
// long_section, which confirms table id, length and CRC, and then walk its entries up to the four
// CRC bytes. They build their result aside and copy it out only on success, so a failed parse
// leaves the caller's structure as it was. The section filter works on raw bytes and does not
// check the CRC. The stream kind is derived from a PMT entry the parser has filled, including its
// recorded descriptor tags.
struct CrcTable {
    RMuint32 t[256];
    CrcTable()
    {
        for (RMuint32 i = 0; i < 256; ++i) {
            RMuint32 c = i << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) != 0 ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
    }
};

// Checks the common long-form header; the section's length from its header.
bool long_section(const RMuint8* s, RMuint32 size, RMuint8 tableId, RMuint32* len)
{
    // Twelve bytes is the least a long-form section can have: eight of header and four of CRC. The
    // size test comes before the first byte is read.
    if (s == nullptr || size < 12 || s[0] != tableId || (s[1] & 0x80) == 0) return false;
    // The 12-bit length field counts the bytes after itself, hence the 3 added: 0xB0 0x0D gives 3
    // + 13 = 16, a PAT with one program.
    RMuint32 l = 3 + ((static_cast<RMuint32>(s[1] & 0x0F) << 8) | s[2]);
    // Keeping l at 12 or more also lets the parsers subtract the CRC's 4 bytes without wrapping
    // below zero. Bytes beyond l are ignored.
    if (l < 12 || l > size) return false;
    // Running the CRC over the section with its own CRC field included leaves 0 when the section
    // is intact.
    if (DCCCrc32Mpeg2(s, l) != 0) return false;
    *len = l;
    return true;
}

RMuint16 u13(const RMuint8* b)
{
    // The top three bits are reserved and masked off: 0xE1 0x00 gives PID 0x0100.
    return static_cast<RMuint16>(((b[0] & 0x1F) << 8) | b[1]);
}

RMuint16 u12(const RMuint8* b)
{
    return static_cast<RMuint16>(((b[0] & 0x0F) << 8) | b[1]);
}

}  // namespace

RMuint32 DCCCrc32Mpeg2(const RMuint8* pData, RMuint32 size)
{
    static const CrcTable table;
    RMuint32 crc = 0xFFFFFFFFu;
    // Most significant bit first: the top byte of crc picks the table entry. The result is neither
    // reflected nor inverted, which the zero test in long_section relies on.
    for (RMuint32 i = 0; i < size; ++i) crc = (crc << 8) ^ table.t[((crc >> 24) ^ pData[i]) & 0xFF];
    return crc;
}

namespace sdk {

// Bits set in mask take part. Those with mode 1 must all equal comp; those with mode 0 form one
// group over all bytes, of which at least one bit must differ from comp.
bool section_matches(const PSFMatchSection_type& f, const RMuint8* sec, RMuint32 size)
{
    bool anyNegative = false;
    bool negativeDiffers = false;
    for (RMuint32 n = 0; n < 12; ++n) {
        if (f.mask[n] == 0) continue;
        RMuint8 b = n < size ? sec[n] : 0;
        RMuint8 pos = f.mask[n] & f.mode[n];
        RMuint8 neg = f.mask[n] & static_cast<RMuint8>(~f.mode[n]);
        // A byte the filter needs but the section lacks is a mismatch; missing bytes under a zero
        // mask do no harm.
        if (n >= size) return false;
        if ((b & pos) != (f.comp[n] & pos)) return false;
        if (neg != 0) {
            anyNegative = true;
            if ((b & neg) != (f.comp[n] & neg)) negativeDiffers = true;
        }
    }
    // With mask[5] 0x3E, mode[5] 0 and comp[5] 0x06, a byte 0xC7 equals comp under the mask and is
    // refused, while 0xC9 gives 0x08 and passes: a filter for any version but 3.
    return !anyNegative || negativeDiffers;
}

}  // namespace sdk

RMstatus DCCParsePATSection(const RMuint8* pSection, RMuint32 size, struct DCCPATInfoType* pPat)
{
    if (pPat == nullptr) return RM_FATALINVALIDPOINTER;
    RMuint32 len;
    if (!long_section(pSection, size, 0x00, &len)) return RM_ERROR;
    DCCPATInfoType pat;
    memset(&pat, 0, sizeof pat);
    pat.version_number_current_next_indicator = pSection[5] & 0x3F;
    // For len 16 the loop takes i = 8, since 12 <= 12, and stops at i = 12, where the CRC starts.
    for (RMuint32 i = 8; i + 4 <= len - 4; i += 4) {
        RMuint16 program = static_cast<RMuint16>((pSection[i] << 8) | pSection[i + 1]);
        if (program == 0) continue;  // network PID
        // Checked after the network entry is skipped, so that entry uses up no slot.
        if (pat.count == DCC_PAT_MAX_PROGRAMS) return RM_PARAMETER_OUT_OF_RANGE;
        pat.program_number[pat.count] = program;
        pat.program_map_pid[pat.count] = u13(pSection + i + 2);
        ++pat.count;
    }
    *pPat = pat;
    return RM_OK;
}

RMstatus DCCParsePMTSection(const RMuint8* pSection, RMuint32 size, struct DCCPMTInfoType* pPmt)
{
    if (pPmt == nullptr) return RM_FATALINVALIDPOINTER;
    RMuint32 len;
    if (!long_section(pSection, size, 0x02, &len)) return RM_ERROR;
    const RMuint32 end = len - 4;
    auto* pmt = new DCCPMTInfoType();
    auto fail = [pmt](RMstatus st) {
        delete pmt;
        return st;
    };
    pmt->program_number = static_cast<RMuint16>((pSection[3] << 8) | pSection[4]);
    pmt->version_number_current_next_indicator = pSection[5] & 0x3F;
    pmt->pcr_pid = u13(pSection + 8);
    RMuint32 infoLen = u12(pSection + 10);
    RMuint32 i = 12 + infoLen;
    // Program descriptors are skipped, not kept. i equal to end is valid and yields a PMT without
    // streams.
    if (i > end) return fail(RM_ERROR);
    while (i < end) {
        if (i + 5 > end) return fail(RM_ERROR);
        RMuint32 esInfo = u12(pSection + i + 3);
        // Guarantees that the descriptor bytes read below end before the CRC.
        if (i + 5 + esInfo > end) return fail(RM_ERROR);
        if (pmt->count == DCC_PMT_MAX_STREAMS) return fail(RM_PARAMETER_OUT_OF_RANGE);
        DCCPMTStreamInfo& s = pmt->stream[pmt->count++];
        s.stream_type = pSection[i];
        s.elementary_pid = u13(pSection + i + 1);
        const RMuint8* d = pSection + i + 5;
        RMuint32 copy = esInfo < sizeof s.stream_descriptor_buffer ? esInfo : sizeof s.stream_descriptor_buffer;
        memcpy(s.stream_descriptor_buffer, d, copy);
        s.stream_descriptor_buffer_size = copy;
        // Walks the descriptors in the section, not the possibly shortened copy, so a language
        // past the copied part is still found.
        for (RMuint32 k = 0; k + 2 <= esInfo;) {
            RMuint8 tag = d[k];
            RMuint32 dl = d[k + 1];
            // A descriptor running past the entry ends the walk but keeps the stream and the tags
            // found so far.
            if (k + 2 + dl > esInfo) break;
            if (s.descriptor_count < 5) s.stream_descriptor[s.descriptor_count] = tag;
            ++s.descriptor_count;
            if (tag == 0x0A && dl >= 3) memcpy(s.stream_lang, d + k + 2, 3);  // ISO 639 language
            k += 2 + dl;
        }
        // The count ran on past the five stored tags; it is cut back so that readers can use it as
        // the array's bound.
        if (s.descriptor_count > 5) s.descriptor_count = 5;
        i += 5 + esInfo;
    }
    memcpy(pPmt, pmt, sizeof *pmt);
    delete pmt;
    return RM_OK;
}

DCCStreamKind DCCGetStreamKind(const struct DCCPMTStreamInfo* pStream)
{
    if (pStream == nullptr) return DCCStreamKind_other;
    switch (pStream->stream_type) {
    case 0x01:
    case 0x02:
    case 0x10:
    case 0x1B:
    case 0x42:
    case 0xEA:
        return DCCStreamKind_video;
    case 0x03:
    case 0x04:
    case 0x0F:
    case 0x11:
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x86:
    case 0x87:
    case 0x8A:
    case 0xA1:
    case 0xA2:
        return DCCStreamKind_audio;
    case 0x90:
        return DCCStreamKind_subpictures;
    case 0x06:
        // Stream type 0x06 is private data, so the descriptors decide. The first telling tag wins:
        // 0x0A followed by 0x59 gives subpictures.
        for (RMuint32 k = 0; k < pStream->descriptor_count; ++k) {
            RMuint16 tag = pStream->stream_descriptor[k];
            if (tag == 0x59) return DCCStreamKind_subpictures;
            if (tag == 0x56) return DCCStreamKind_teletext;
            if (tag == 0x6A || tag == 0x7A || tag == 0x7B || tag == 0x7C) return DCCStreamKind_audio;
        }
        return DCCStreamKind_other;
    default:
        return DCCStreamKind_other;
    }
}
