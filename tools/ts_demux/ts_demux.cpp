// ts_demux FILE OUTDIR [PIECE_BYTES]: feeds a transport-stream file to the
// demultiplexer task in pieces (1484 bytes unless given), whose outputs hand
// out their data at once, prints the PAT and PMT it finds and writes each
// elementary stream into OUTDIR/<pid>.es.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/media_sdk/media_sdk.h"
#include "tools/ts_demux/file_writer.h"

namespace {

// Writes (and reads where the input cannot be mapped) go through buffers of
// this size, so a stream of tens of megabytes takes hundreds of system calls,
// not tens of thousands.
constexpr size_t kIoBytes = 256u << 10;

// The context handed to write_es for one elementary stream. It lives on the heap behind a
// unique_ptr, so the address given to the demultiplexer stays the same when the owner moves into
// the map.
struct Stream {
    FileWriter* writer = nullptr;
    int file = -1;
    DCCDemuxTaskPidEntry* entry = nullptr;
    DCCDemuxOutput* output = nullptr;
};

// State shared by main and the section callbacks, which get it as their context pointer. The
// version fields hold the last table version handled, and -1 equals no version byte, so the first
// PAT is always taken.
struct Demux {
    FileWriter writer{kIoBytes, 64};  // up to 16 MiB ahead of the disk writes
    DCCDemuxTask* task = nullptr;
    std::string outdir;
    DCCDemuxOutput* pmtOutput = nullptr;
    std::vector<DCCDemuxTaskPidEntry*> psiEntries;
    std::map<RMuint16, std::unique_ptr<Stream>> streams;
    int patVersion = -1;
    std::map<RMuint16, int> pmtVersion;
    bool failed = false;
};

const char* kind_name(DCCStreamKind k)
{
    switch (k) {
    case DCCStreamKind_video:
        return "video";
    case DCCStreamKind_audio:
        return "audio";
    case DCCStreamKind_subpictures:
        return "subtitles";
    case DCCStreamKind_teletext:
        return "teletext";
    default:
        return "other";
    }
}

// The payload arrives as two spans that belong together in this order. A span of length 0 is
// harmless, as append() then never touches its pointer.
RMstatus write_es(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx)
{
    auto* s = static_cast<Stream*>(ctx);
    s->writer->append(s->file, p1, n1);
    s->writer->append(s->file, p2, n2);
    return RM_OK;
}

DCCDemuxTaskPidEntry* open_pid(Demux* d, RMuint16 pid)
{
    DCCDemuxTaskPidEntryProfile profile = {};
    profile.pid = pid;
    profile.flags = 6;
    profile.enable = true;
    DCCDemuxTaskPidEntry* entry = nullptr;
    if (DCCOpenPidEntry(d->task, &profile, &entry) != RM_OK) return nullptr;
    return entry;
}

// Opens an output that passes only sections with the given table id. The caller still has to
// connect it to a PID entry, and the callback must cast its context back to Demux.
DCCDemuxOutput* open_section_output(Demux* d, RMuint8 tableId, DCCDemuxDataCallback cb)
{
    DCCDemuxOutputProfile op = {};
    op.kind = DCCDemuxOutput_data;
    op.data_type = EMhwlibDataType_PSI;
    op.pCallback = cb;
    op.pContext = d;
    DCCDemuxOutput* out = nullptr;
    if (DCCOpenDemuxOutput(d->task, &op, &out) != RM_OK) return nullptr;
    DCCSectionEntryProfile sp = {};
    sp.match.expand_link_index = 0xFF;
    sp.match.and_link_index = 0xFF;
    // A mask of 0xFF makes the whole first byte of the section count, and that byte is the table
    // id: 0x00 for a PAT, 0x02 for a PMT.
    sp.match.mask[0] = 0xFF;
    sp.match.mode[0] = 0xFF;
    sp.match.comp[0] = tableId;
    DCCSectionEntry* se = nullptr;
    if (DCCOpenSectionEntry(d->task, &sp, &se) != RM_OK || DCCConnectSectionEntryToOutput(se, out) != RM_OK) {
        return nullptr;
    }
    return out;
}

// Opens one file and one payload output for each stream a new PMT lists. It reads only the first
// of the two spans, as on_pat does.
RMstatus on_pmt(RMuint8* p, RMuint32 n, RMuint8*, RMuint32, void* ctx)
{
    auto* d = static_cast<Demux*>(ctx);
    DCCPMTInfoType* pmt = new DCCPMTInfoType();
    std::unique_ptr<DCCPMTInfoType> hold(pmt);
    if (DCCParsePMTSection(p, n, pmt) != RM_OK) return RM_ERROR;
    auto seen = d->pmtVersion.find(pmt->program_number);
    // Tables are repeated throughout a transport stream, so an unchanged one is dropped here. The
    // version is kept per program because one output serves the PMTs of all programs. The whole
    // byte is compared, so a change of the current/next bit alone also counts as new.
    if (seen != d->pmtVersion.end() && seen->second == pmt->version_number_current_next_indicator) return RM_OK;
    d->pmtVersion[pmt->program_number] = pmt->version_number_current_next_indicator;
    // The version is the five bits above the current/next bit: a byte of 0xC3 shifts to 0x61 and
    // masks to version 1.
    printf("PMT program %u version %u: PCR PID %u\n", pmt->program_number,
           (pmt->version_number_current_next_indicator >> 1) & 0x1F, pmt->pcr_pid);
    for (RMuint32 i = 0; i < pmt->count; ++i) {
        const DCCPMTStreamInfo& si = pmt->stream[i];
        printf("  PID %u stream type 0x%02x %s\n", si.elementary_pid, si.stream_type, kind_name(DCCGetStreamKind(&si)));
        // A PID already being written, from an earlier version or another program, keeps its
        // stream; opening its path again would truncate the data so far.
        if (d->streams.count(si.elementary_pid) != 0) continue;
        auto s = std::make_unique<Stream>();
        std::string path = d->outdir + "/" + std::to_string(si.elementary_pid) + ".es";
        s->writer = &d->writer;
        s->file = d->writer.open(path);
        if (s->file < 0) {
            fprintf(stderr, "Error:  cannot write %s\n", path.c_str());
            // The flag is what stops the feed loop in main and turns the exit status to 1.
            d->failed = true;
            return RM_ERROR;
        }
        DCCDemuxOutputProfile op = {};
        op.kind = DCCDemuxOutput_data;
        op.data_type = EMhwlibDataType_VideoPayloadWithPTS;
        op.pCallback = write_es;
        // The pointer is taken before s moves into the map below, and moving a unique_ptr does not
        // change the address it holds.
        op.pContext = s.get();
        s->entry = open_pid(d, si.elementary_pid);
        if (s->entry == nullptr || DCCOpenDemuxOutput(d->task, &op, &s->output) != RM_OK ||
            DCCConnectOutputToPIDEntry(s->output, s->entry) != RM_OK) {
            return RM_ERROR;
        }
        d->streams[si.elementary_pid] = std::move(s);
    }
    fflush(stdout);
    return RM_OK;
}

// Connects the PMT PID of each listed program to a single section output, so that on_pmt sees them
// all. That output is opened at the first program and reused for later ones and for later PAT
// versions.
RMstatus on_pat(RMuint8* p, RMuint32 n, RMuint8*, RMuint32, void* ctx)
{
    auto* d = static_cast<Demux*>(ctx);
    DCCPATInfoType pat;
    if (DCCParsePATSection(p, n, &pat) != RM_OK) return RM_ERROR;
    if (d->patVersion == pat.version_number_current_next_indicator) return RM_OK;
    d->patVersion = pat.version_number_current_next_indicator;
    printf("PAT version %u: %u program(s)\n", (pat.version_number_current_next_indicator >> 1) & 0x1F, pat.count);
    for (RMuint32 i = 0; i < pat.count; ++i) {
        printf("  program %u PMT PID %u\n", pat.program_number[i], pat.program_map_pid[i]);
        if (d->pmtOutput == nullptr) d->pmtOutput = open_section_output(d, 0x02, on_pmt);
        DCCDemuxTaskPidEntry* e = open_pid(d, pat.program_map_pid[i]);
        if (e == nullptr || d->pmtOutput == nullptr) return RM_ERROR;
        d->psiEntries.push_back(e);
        DCCConnectOutputToPIDEntry(d->pmtOutput, e);
    }
    fflush(stdout);
    return RM_OK;
}

}  // namespace

// Only the PAT is set up before feeding starts; the PMT and stream outputs are opened from within
// the callbacks as the tables turn up. The exit status is 2 for bad arguments, 1 for a failure
// while running and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: ts_demux FILE OUTDIR [PIECE_BYTES]\n");
        return 2;
    }
    RMuint32 piece = 1484;
    if (argc == 4) {
        char* end = nullptr;
        unsigned long v = strtoul(argv[3], &end, 10);
        // Rejects text without digits, trailing characters as in "1484x", zero, and sizes above 1
        // MiB. A negative number wraps to a huge value in strtoul and fails the upper limit.
        if (end == argv[3] || *end != '\0' || v == 0 || v > (1u << 20)) {
            fprintf(stderr, "Error:  bad piece size %s\n", argv[3]);
            return 2;
        }
        piece = static_cast<RMuint32>(v);
    }
    int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        fprintf(stderr, "Error:  cannot read %s\n", argv[1]);
        return 1;
    }
    Demux d;
    d.outdir = argv[2];
    RUA* rua = nullptr;
    if (RUACreateInstance(&rua, 0) != RM_OK || DCCOpenDemuxTask(rua, &d.task) != RM_OK) {
        fprintf(stderr, "Error:  cannot open the demultiplexer\n");
        close(in);
        return 1;
    }
    // PID 0 is where a transport stream carries its PAT, so this pair is the starting point from
    // which everything else is found.
    DCCDemuxOutput* patOut = open_section_output(&d, 0x00, on_pat);
    DCCDemuxTaskPidEntry* patEntry = open_pid(&d, 0);
    if (patOut == nullptr || patEntry == nullptr) return 1;
    DCCConnectOutputToPIDEntry(patOut, patEntry);

    int rc = 0;
    // Sends data in pieces; false when the demultiplexer refused one.
    auto feed = [&](const RMuint8* data, size_t size) {
        for (size_t off = 0; off < size && !d.failed; off += piece) {
            // The last piece is whatever remains: 4000 bytes at 1484 go out as 1484, 1484 and
            // 1032.
            RMuint32 n = static_cast<RMuint32>(size - off < piece ? size - off : piece);
            if (DCCDemuxTaskSendData(d.task, data + off, n) != RM_OK) {
                fprintf(stderr, "Error:  the demultiplexer refused data\n");
                rc = 1;
                return false;
            }
        }
        return true;
    };
    // A regular file is mapped whole (no copy into a buffer); anything else,
    // or a file that cannot be mapped, is read in whole pieces.
    struct stat st = {};
    void* map = MAP_FAILED;
    // The size test matters because mmap refuses a length of zero; an empty file then takes the
    // read path and ends at once.
    if (fstat(in, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0);
    }
    if (map != MAP_FAILED) {
        madvise(map, static_cast<size_t>(st.st_size), MADV_SEQUENTIAL);
        feed(static_cast<const RMuint8*>(map), static_cast<size_t>(st.st_size));
        munmap(map, static_cast<size_t>(st.st_size));
    } else {
        // The buffer holds a whole number of pieces, so cuts fall where they would in a mapped
        // file. At 1484 bytes that is 176 pieces, or 261184 bytes; a piece larger than kIoBytes
        // gets a buffer of exactly one piece.
        std::vector<RMuint8> buf(kIoBytes < piece ? piece : kIoBytes / piece * piece);
        bool eof = false;
        while (!d.failed && !eof && rc == 0) {
            size_t have = 0;
            // A pipe can return short reads, so the buffer is filled up before feeding; otherwise
            // short pieces would appear in mid-stream.
            while (have < buf.size()) {
                ssize_t r = read(in, buf.data() + have, buf.size() - have);
                if (r < 0 && errno == EINTR) continue;
                if (r < 0) {
                    fprintf(stderr, "Error:  cannot read %s\n", argv[1]);
                    rc = 1;
                }
                if (r <= 0) {
                    eof = true;
                    break;
                }
                have += static_cast<size_t>(r);
            }
            // Bytes read before the end of input or a read error are still fed, since the outer
            // loop tests eof and rc only afterwards.
            if (!feed(buf.data(), have)) break;
        }
    }
    if (d.failed) rc = 1;
    close(in);
    // Write errors happen on the background thread and become known only here, so the exit status
    // cannot be settled earlier.
    if (!d.writer.finish()) rc = 1;
    DCCCloseDemuxTask(d.task);
    RUADestroyInstance(rua);
    return rc;
}
