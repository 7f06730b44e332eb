// TS out ports fed by demultiplexer TS outputs, written to port files.
#include "platform/media_sdk/ts_out.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>

#include "platform/media_sdk/demux_internal.h"
#include "platform/media_sdk/rmlibplay_control.h"
#include "platform/media_sdk/sdk_internal.h"
#include "platform/sys/sys.h"

// Writes the TS packets of a demultiplexer output to a file that stands for a TS out port,
// optionally with a four-byte time stamp before each packet. Opening links an entry and its output
// to each other, and packets reach the file through that link. The task's mutex guards the link on
// open and close. If the output goes away first, the entry is detached but lives on, with its file
// open, until the caller closes it.
struct DCCTSOutEntry {
    DCCDemuxTask* task;  // null once the output went away
    DCCDemuxOutput* output;
    DCCTSOutProfile profile;
    int fd;
    RMuint64 packets;
};

namespace {

// An MPEG transport stream packet is 188 bytes long.
constexpr RMuint32 kPacket = 188;

void write_packet(DCCTSOutEntry* e, const RMuint8* pkt)
{
    RMuint8 rec[kPacket + 4];
    RMuint32 n = 0;
    if (e->profile.ATSMode != 0) {
        // Keeps the low 30 bits of the task's last PCR, so the top two bits of the stamp are zero.
        // The task is read here, so the entry must still be attached.
        RMuint32 ats = static_cast<RMuint32>(e->task->lastPcr & 0x3FFFFFFF);  // 27 MHz
        // Writes the highest byte first: 0x01020304 is stored as 01 02 03 04.
        for (int i = 0; i < 4; ++i) rec[n++] = static_cast<RMuint8>(ats >> (24 - 8 * i));
    }
    memcpy(rec + n, pkt, kPacket);
    n += kPacket;
    // Stamp and packet go out in one write, and only a complete write is counted. Without a port
    // file the packet is dropped and the count stays.
    if (e->fd >= 0 && write(e->fd, rec, n) == static_cast<ssize_t>(n)) ++e->packets;
}

// Locks the entry's task while it has one.
class EntryLock {
   public:
    // Keeps its own copy of the task pointer, so the destructor unlocks the mutex that was locked
    // even if the entry is detached in between. A detached entry has no task and is used without a
    // lock.
    explicit EntryLock(DCCTSOutEntry* e) : task_(e->task)
    {
        if (task_ != nullptr) task_->mutex.lock();
    }
    ~EntryLock()
    {
        if (task_ != nullptr) task_->mutex.unlock();
    }
    // A copy would unlock the same mutex a second time.
    EntryLock(const EntryLock&) = delete;
    EntryLock& operator=(const EntryLock&) = delete;

   private:
    DCCDemuxTask* task_;
};

}  // namespace

namespace sdk {

void ts_output_packet(DCCDemuxOutput* out, const RMuint8* pkt)
{
    // In-band handling gets every packet, with or without a port on the output.
    inband_packet(out, pkt);
    if (out->tsOut != nullptr) write_packet(out->tsOut, pkt);
}

void ts_out_detach(DCCDemuxOutput* out)
{
    if (out->tsOut == nullptr) return;
    // The entry is reached through out->tsOut, so its two pointers must be cleared before that
    // link is.
    out->tsOut->task = nullptr;
    out->tsOut->output = nullptr;
    out->tsOut = nullptr;
}

}  // namespace sdk

RMstatus DCCOpenTSOut(struct DCCDemuxTask* pTask, const struct DCCTSOutProfile* pProfile,
                      struct DCCTSOutEntry** ppEntry)
{
    if (pTask == nullptr || pProfile == nullptr || ppEntry == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCOpenTSOut", std::to_string(pProfile->Type) + " " + std::to_string(pProfile->TSOutIndex) + " " +
                                   std::to_string(pProfile->ATSMode) + " " + std::to_string(pProfile->PcrPid));
    RMstatus st = sdk::fault("DCCOpenTSOut");
    if (st != RM_OK) return st;
    DCCDemuxOutput* out = pProfile->pDCCTSOutputEntry;
    if (out == nullptr) return RM_FATALINVALIDPOINTER;
    // The output must belong to pTask, because the mutex taken next is the one that guards its
    // tsOut link.
    if (pProfile->Type == 0 || out->task != pTask) return RM_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> lock(pTask->mutex);
    if (out->tsOut != nullptr) return RM_INVALIDMODE;  // the output feeds a port already
    // The profile is copied, so the caller's structure may go away and later PID changes do not
    // touch it. The descriptor starts at -1, meaning no file.
    auto* e = new (std::nothrow) DCCTSOutEntry{pTask, out, *pProfile, -1, 0};
    if (e == nullptr) return RM_FATALOUTOFMEMORY;
    board_mkdirs("/run");
    std::string path = board_path("/run/tsout" + std::to_string(pProfile->TSOutIndex) + ".ts");
    // Each open empties the port's file. Index 2 gives /run/tsout2.ts, passed through
    // board_path().
    e->fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A missing file does not fail the open: the entry works as usual, but its packet count stays
    // at 0.
    if (e->fd < 0) sdk::trace("DCCOpenTSOut no port file");
    // Linked last, when the entry is complete, since packets can reach it through this pointer
    // from here on.
    out->tsOut = e;
    *ppEntry = e;
    return RM_OK;
}

RMstatus DCCGetTSOutInfo(struct DCCTSOutEntry* pEntry, RMuint64* pPackets, RMuint16* pPcrPid)
{
    if (pEntry == nullptr) return RM_FATALINVALIDPOINTER;
    EntryLock lock(pEntry);
    // Either result may be left out by passing null.
    if (pPackets != nullptr) *pPackets = pEntry->packets;
    if (pPcrPid != nullptr) *pPcrPid = pEntry->profile.PcrPid;
    return RM_OK;
}

RMstatus DCCSetTSOutPcrPid(void* pTSOut, RMuint16 pid)
{
    if (pTSOut == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCSetTSOutPcrPid", std::to_string(pid));
    RMstatus st = sdk::fault("DCCSetTSOutPcrPid");
    if (st != RM_OK) return st;
    auto* e = static_cast<DCCTSOutEntry*>(pTSOut);
    EntryLock lock(e);
    // Changes the entry's copy of the profile, which DCCGetTSOutInfo() reports.
    e->profile.PcrPid = pid;
    return RM_OK;
}

RMstatus DCCCloseTSOut(void* pTSOut)
{
    if (pTSOut == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCCloseTSOut");
    // An injected fault returns before anything is released, so the entry is still open and must
    // be closed again.
    RMstatus st = sdk::fault("DCCCloseTSOut");
    if (st != RM_OK) return st;
    auto* e = static_cast<DCCTSOutEntry*>(pTSOut);
    {
        EntryLock lock(e);
        // Unlinking under the lock keeps ts_output_packet() from finding the entry once it is
        // deleted. A detached entry has no output left to unlink.
        if (e->output != nullptr) e->output->tsOut = nullptr;
    }
    if (e->fd >= 0) close(e->fd);
    delete e;
    return RM_OK;
}
