// MPEG system index: entries in memory and in the index file, resuming a
// partial index, and the search by PTS.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>

#include "platform/media_sdk/mpeg_index_internal.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

// Keeps the list of indexed pictures in memory and, for an index made with a file, mirrors each
// added entry to a fixed-size record on disk. A file can be read whole into a memory-only index,
// or loaded so that indexing carries on from its last entry. A seek stores an entry number that
// later position queries return. The entries, the position and the covered size are shared under
// the index's mutex, which the public calls take themselves, but index_add expects its caller to
// hold it.
constexpr RMuint32 kHeader = RMMpegSystemIndexFileHeaderSize;
constexpr RMuint32 kRecord = RMMpegSystemIndexFileEntrySize;
constexpr off_t kMaxFile = 64 << 20;  // 4 M entries: days of stream
const RMuint8 kMagic[4] = {'R', 'M', 'S', 'I'};
constexpr RMuint32 kVersion = 1;

// Writes the lowest byte first whatever the host's byte order, so files can move between machines:
// 90000 (0x15F90) in 4 bytes becomes 90 5F 01 00.
void put_le(RMuint8* p, RMuint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<RMuint8>(v >> (8 * i));
}

RMuint64 get_le(const RMuint8* p, int bytes)
{
    RMuint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// Loops because pwrite may take fewer bytes than asked. The explicit offset means the descriptor's
// own file position doesn't matter.
bool write_all(int fd, const RMuint8* p, size_t n, off_t at)
{
    while (n > 0) {
        ssize_t w = pwrite(fd, p, n, at);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
        at += w;
    }
    return true;
}

// Empties the file down to its header.
void start_afresh(RMMpegSystemIndex* index)
{
    RMuint8 header[kHeader];
    memcpy(header, kMagic, sizeof kMagic);
    put_le(header + 4, kVersion, 4);
    // Only a successful truncation and header write set the flag; after a failure, the next
    // index_add tries again.
    index->fileReady = ftruncate(index->fd, 0) == 0 && write_all(index->fd, header, sizeof header, 0);
    if (!index->fileReady) sdk::trace("RMMpegSystemIndex file write failed");
}

bool read_file(int fd, std::vector<RMuint8>* out)
{
    struct stat st;
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (fstat(fd, &st) != 0 || st.st_size > kMaxFile) return false;
    out->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out->size()) {
        ssize_t r = pread(fd, out->data() + got, out->size() - got, static_cast<off_t>(got));
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    // If the file shrank or a read failed midway, only the bytes really read are kept, and the
    // parser judges those.
    out->resize(got);
    return true;
}

// The entries of an index file's bytes: false when it is no index; a cut
// record or an offset that does not grow ends the entries.
bool parse_entries(const std::vector<RMuint8>& bytes, std::vector<RMMpegSystemIndexEntry>* entries)
{
    if (bytes.size() < kHeader || memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
        get_le(bytes.data() + 4, 4) != kVersion) {
        return false;
    }
    // Only whole records count: in a 45-byte file, records start at 8 and 24, and the 5 bytes left
    // from 40 are ignored.
    for (size_t at = kHeader; at + kRecord <= bytes.size(); at += kRecord) {
        RMMpegSystemIndexEntry e = {get_le(&bytes[at], 8), get_le(&bytes[at + 8], 8)};
        if (!entries->empty() && e.offset <= entries->back().offset) break;
        entries->push_back(e);
    }
    return true;
}

// Takes over fd, closing it if the allocation fails, so callers must not close it themselves. Pass
// -1 for an index that lives only in memory.
RMstatus make(int fd, RMMpegSystemIndex** ppIndex)
{
    auto* index = new (std::nothrow) RMMpegSystemIndex();
    if (index == nullptr) {
        if (fd >= 0) close(fd);
        return RM_FATALOUTOFMEMORY;
    }
    index->demuxed = 0;
    index->positioned = false;
    index->position = 0;
    index->fd = fd;
    index->fileReady = false;
    *ppIndex = index;
    return RM_OK;
}

// Subtracts the smaller from the larger, since an unsigned difference would otherwise wrap around.
RMuint64 distance(RMuint64 a, RMuint64 b)
{
    return a > b ? a - b : b - a;
}

}  // namespace

namespace sdk {

// Does not lock: the creator calls it while already holding the index's mutex, and locking again
// here would deadlock.
void index_add(RMMpegSystemIndex* index, const RMMpegSystemIndexEntry& entry)
{
    if (index->fd >= 0) {
        if (!index->fileReady) start_afresh(index);
        RMuint8 record[kRecord];
        put_le(record, entry.pts, 8);
        put_le(record + 8, entry.offset, 8);
        // The record's place follows from the entry count before the push below: with 3 entries in
        // memory it is 8 + 3 * 16 = 56.
        off_t at = static_cast<off_t>(kHeader + index->entries.size() * kRecord);
        if (index->fileReady && !write_all(index->fd, record, sizeof record, at)) {
            trace("RMMpegSystemIndex file write failed");
        }
    }
    index->entries.push_back(entry);
}

}  // namespace sdk

RMstatus RMMpegSystemIndex_create(struct RMMpegSystemIndex** ppIndex)
{
    if (ppIndex == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMMpegSystemIndex_create");
    RMstatus st = sdk::fault("RMMpegSystemIndex_create");
    if (st != RM_OK) return st;
    return make(-1, ppIndex);
}

RMstatus RMMpegSystemIndex_create_file(const RMascii* path, struct RMMpegSystemIndex** ppIndex)
{
    if (path == nullptr || ppIndex == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMMpegSystemIndex_create_file");
    RMstatus st = sdk::fault("RMMpegSystemIndex_create_file");
    if (st != RM_OK) return st;
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return RM_ERROR;
    return make(fd, ppIndex);
}

RMstatus RMMpegSystemIndex_close(struct RMMpegSystemIndex* pIndex)
{
    if (pIndex == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMMpegSystemIndex_close");
    if (pIndex->fd >= 0) close(pIndex->fd);
    delete pIndex;
    return RM_OK;
}

RMstatus RMMpegSystemIndex_load_partial_index(struct RMMpegSystemIndex* pIndex, RMuint64* pOffset)
{
    if (pIndex == nullptr || pOffset == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMMpegSystemIndex_load_partial_index");
    RMstatus st = sdk::fault("RMMpegSystemIndex_load_partial_index");
    if (st != RM_OK) return st;
    std::lock_guard<std::mutex> lock(pIndex->mutex);
    if (pIndex->fd < 0) return RM_ERROR;
    std::vector<RMuint8> bytes;
    std::vector<RMMpegSystemIndexEntry> entries;
    // The old state goes first, so a load that fails leaves an empty, unpositioned index rather
    // than a mix of old and new entries.
    pIndex->entries.clear();
    pIndex->positioned = false;
    pIndex->demuxed = 0;
    if (!read_file(pIndex->fd, &bytes) || !parse_entries(bytes, &entries)) {
        // A newly created, empty file also ends here because it has no header yet; the caller gets
        // RM_ERROR and *pOffset is not set.
        start_afresh(pIndex);
        return RM_ERROR;
    }
    RMuint64 offset = 0;
    if (!entries.empty()) {
        // With entries at offsets 0, 1000 and 2000, the result is 2000, two entries stay, and the
        // file is cut to 8 + 2 * 16 = 40 bytes. The dropped picture is indexed again when the
        // stream is resent from 2000.
        offset = entries.back().offset;
        entries.pop_back();
    }
    pIndex->fileReady = ftruncate(pIndex->fd, static_cast<off_t>(kHeader + entries.size() * kRecord)) == 0;
    pIndex->entries = std::move(entries);
    pIndex->demuxed = offset;
    *pOffset = offset;
    return RM_OK;
}

// Scans every entry, because PTS need not grow over the whole stream and a binary search could
// miss a run. For PTS 100, 200, 50, 150 and a target of 160, entries 0 and 3 are the candidates,
// and the one whose offset lies nearer filePosition is taken.
RMstatus RMMpegSystemIndex_seek(struct RMMpegSystemIndex* pIndex, RMuint64 pts, RMuint64 filePosition)
{
    if (pIndex == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMMpegSystemIndex_seek", std::to_string(pts));
    RMstatus st = sdk::fault("RMMpegSystemIndex_seek");
    if (st != RM_OK) return st;
    std::lock_guard<std::mutex> lock(pIndex->mutex);
    const auto& e = pIndex->entries;
    bool found = false;
    RMuint32 best = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        // The last entry at or before pts of each run of growing PTS.
        bool runEnds = i + 1 == e.size() || e[i + 1].pts > pts || e[i + 1].pts < e[i].pts;
        if (e[i].pts > pts || !runEnds) continue;
        // The strict comparison lets the earlier entry win when two are equally far away.
        if (!found || distance(e[i].offset, filePosition) < distance(e[best].offset, filePosition)) {
            best = static_cast<RMuint32>(i);
            found = true;
        }
    }
    // A failed search returns before the position is touched, so the one from an earlier seek
    // stays valid.
    if (!found) return RM_ERROR;
    pIndex->positioned = true;
    pIndex->position = best;
    return RM_OK;
}

RMstatus RMMpegSystemIndex_get_position(struct RMMpegSystemIndex* pIndex, RMuint32* pEntry)
{
    if (pIndex == nullptr || pEntry == nullptr) return RM_FATALINVALIDPOINTER;
    std::lock_guard<std::mutex> lock(pIndex->mutex);
    if (!pIndex->positioned) return RM_ERROR;
    *pEntry = pIndex->position;
    return RM_OK;
}

RMuint32 RMMpegSystemIndex_get_entry_count(struct RMMpegSystemIndex* pIndex)
{
    if (pIndex == nullptr) return 0;
    std::lock_guard<std::mutex> lock(pIndex->mutex);
    return static_cast<RMuint32>(pIndex->entries.size());
}

RMstatus RMMpegSystemIndex_get_entry(struct RMMpegSystemIndex* pIndex, RMuint32 entry,
                                     struct RMMpegSystemIndexEntry* pEntry)
{
    if (pIndex == nullptr || pEntry == nullptr) return RM_FATALINVALIDPOINTER;
    std::lock_guard<std::mutex> lock(pIndex->mutex);
    if (entry >= pIndex->entries.size()) return RM_PARAMETER_OUT_OF_RANGE;
    *pEntry = pIndex->entries[entry];
    return RM_OK;
}

RMuint64 RMMpegSystemIndex_get_demuxed_size(struct RMMpegSystemIndex* pIndex)
{
    if (pIndex == nullptr) return 0;
    std::lock_guard<std::mutex> lock(pIndex->mutex);
    return pIndex->demuxed;
}

RMstatus RMMpegSystemIndex_open_file(const RMascii* path, struct RMMpegSystemIndex** ppIndex)
{
    if (path == nullptr || ppIndex == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMMpegSystemIndex_open_file");
    RMstatus st = sdk::fault("RMMpegSystemIndex_open_file");
    if (st != RM_OK) return st;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return RM_ERROR;
    std::vector<RMuint8> bytes;
    std::vector<RMMpegSystemIndexEntry> entries;
    bool ok = read_file(fd, &bytes) && parse_entries(bytes, &entries);
    close(fd);
    if (!ok) return RM_ERROR;
    // The descriptor is already closed and the new index gets -1, so entries added to it later
    // never reach the file.
    st = make(-1, ppIndex);
    if (st != RM_OK) return st;
    (*ppIndex)->entries = std::move(entries);
    (*ppIndex)->demuxed = (*ppIndex)->entries.empty() ? 0 : (*ppIndex)->entries.back().offset;
    return RM_OK;
}
