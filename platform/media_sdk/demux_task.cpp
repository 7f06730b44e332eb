// Demultiplexer task, PID entries, outputs and section entries.
#include <algorithm>
#include <map>

#include "platform/media_sdk/demux_internal.h"
#include "platform/media_sdk/rua.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

// Manages the lifetime and wiring of demultiplexer tasks. A global registry maps module ids to
// tasks, and each task owns its PID entries, outputs and section entries. PID entries and section
// entries point to outputs without owning them, so closing an object must first unhook it from the
// lists that name it. The registry has its own mutex and each task a recursive one; where both are
// needed the registry's is taken first. PID entries and outputs closed while the task is
// dispatching are parked on the task instead of being deleted.
std::mutex gRegistryMutex;
std::map<RMuint32, DCCDemuxTask*>& registry()
{
    // Built on first use; each caller holds gRegistryMutex while it touches the map.
    static std::map<RMuint32, DCCDemuxTask*> r;
    return r;
}

template <typename T>
void erase_one(std::vector<T*>& v, T* p)
{
    // Removes each occurrence of p and does nothing if there is none. The pointed-to object is not
    // deleted.
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

}  // namespace

namespace sdk {
DCCDemuxTask* demux_task_for(RMuint32 moduleId)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    auto it = registry().find(moduleId);
    return it == registry().end() ? nullptr : it->second;
}

bool demux_consumer_pts(RMuint32 consumerModuleId, RMuint64* pPts90)
{
    // Holding the registry lock through the whole search keeps tasks from being unregistered
    // meanwhile. Each task's own lock is then taken inside it; taking the two in the opposite
    // order elsewhere could deadlock.
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    for (auto& entry : registry()) {
        std::lock_guard<std::recursive_mutex> taskLock(entry.second->mutex);
        for (auto* o : entry.second->outputs) {
            // The first matching output that already has a PTS wins; matching outputs without one
            // are passed over, and *pPts90 stays unset if none is found.
            if (o->profile.kind == DCCDemuxOutput_decoder && o->profile.consumer_module_id == consumerModuleId &&
                o->hasPts) {
                *pPts90 = o->lastPts;
                return true;
            }
        }
    }
    return false;
}

RMuint64 demux_consumer_fifo_bytes(RMuint32 consumerModuleId)
{
    // Sums over all tasks, since several decoder outputs may feed the same consumer; 0 also means
    // that no output feeds it.
    RMuint64 bytes = 0;
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    for (auto& entry : registry()) {
        std::lock_guard<std::recursive_mutex> taskLock(entry.second->mutex);
        for (auto* o : entry.second->outputs) {
            if (o->profile.kind == DCCDemuxOutput_decoder && o->profile.consumer_module_id == consumerModuleId) {
                bytes += o->fifoBytes;
            }
        }
    }
    return bytes;
}
}  // namespace sdk

RMstatus DCCOpenDemuxTask(struct RUA* pRua, struct DCCDemuxTask** ppTask)
{
    if (pRua == nullptr || ppTask == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCOpenDemuxTask");
    RMstatus st = sdk::fault("DCCOpenDemuxTask");
    if (st != RM_OK) return st;
    auto* task = new DCCDemuxTask();
    task->carrySize = 0;
    task->inSync = false;
    task->dispatching = 0;
    task->lastPcr = 0;
    task->hasPcr = false;
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    // The lowest free index is taken, so ids are reused: with tasks 0 and 1 open, closing 0 makes
    // the next task 0 again. Search and insertion share one lock, so two callers cannot get the
    // same id.
    RMuint32 index = 0;
    while (registry().count(EMHWLIB_MODULE(DemuxEngine, index)) != 0) ++index;
    task->moduleId = EMHWLIB_MODULE(DemuxEngine, index);
    registry()[task->moduleId] = task;
    *ppTask = task;
    return RM_OK;
}

RMstatus DCCCloseDemuxTask(struct DCCDemuxTask* pTask)
{
    if (pTask == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCCloseDemuxTask");
    {
        // The task leaves the registry before anything is freed, so lookups by module id no longer
        // find it. The inner block releases the registry lock before the rest is torn down.
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        registry().erase(pTask->moduleId);
    }
    for (auto* p : pTask->pids) delete p;
    // Entries and outputs parked during dispatch are freed here too. Parked outputs had their sink
    // closed and demux_output_closing called in DCCCloseDemuxOutput, so only the delete remains.
    for (auto* p : pTask->closedPids) delete p;
    for (auto* o : pTask->closedOutputs) delete o;
    // Outputs still open get the same closing steps as in DCCCloseDemuxOutput. All handles the
    // caller holds for this task's objects are invalid afterwards.
    for (auto* o : pTask->outputs) {
        sdk::sink_close(o);
        sdk::demux_output_closing(o);
        delete o;
    }
    for (auto* s : pTask->sections) delete s;
    delete pTask;
    return RM_OK;
}

RMuint32 DCCGetDemuxTaskModuleId(struct DCCDemuxTask* pTask)
{
    return pTask == nullptr ? 0 : pTask->moduleId;
}

RMbool DCCGetDemuxLastPCR(struct DCCDemuxTask* pTask, RMuint64* pPcr)
{
    if (pTask == nullptr) return false;
    std::lock_guard<std::recursive_mutex> lock(pTask->mutex);
    // The value is written even before the first PCR, when it is 0; the return value tells whether
    // it counts.
    if (pPcr != nullptr) *pPcr = pTask->lastPcr;
    return pTask->hasPcr;
}

RMstatus DCCOpenPidEntry(struct DCCDemuxTask* pTask, const struct DCCDemuxTaskPidEntryProfile* pProfile,
                         struct DCCDemuxTaskPidEntry** ppEntry)
{
    if (pTask == nullptr || pProfile == nullptr || ppEntry == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCOpenPidEntry", std::to_string(pProfile->pid));
    RMstatus st = sdk::fault("DCCOpenPidEntry");
    if (st != RM_OK) return st;
    if (pProfile->pid > 0x1FFF) return RM_PARAMETER_OUT_OF_RANGE;
    std::lock_guard<std::recursive_mutex> lock(pTask->mutex);
    // A PID has one entry per task, so a second open returns the existing one with refs raised.
    // Only the pid is compared, and the rest of the second profile is ignored.
    for (auto* p : pTask->pids) {
        if (p->profile.pid == pProfile->pid) {
            ++p->refs;
            *ppEntry = p;
            return RM_OK;
        }
    }
    auto* e = new DCCDemuxTaskPidEntry();
    e->task = pTask;
    e->profile = *pProfile;
    e->refs = 1;
    // Gives the new entry a fresh parsing state before it joins the task's list.
    sdk::demux_reset_pid(e);
    pTask->pids.push_back(e);
    *ppEntry = e;
    return RM_OK;
}

RMstatus DCCSetPidEntry(struct DCCDemuxTaskPidEntry* pEntry, const struct DCCDemuxTaskPidEntryProfile* pProfile)
{
    if (pEntry == nullptr || pProfile == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCSetPidEntry", std::to_string(pProfile->pid));
    RMstatus st = sdk::fault("DCCSetPidEntry");
    if (st != RM_OK) return st;
    if (pProfile->pid > 0x1FFF) return RM_PARAMETER_OUT_OF_RANGE;
    std::lock_guard<std::recursive_mutex> lock(pEntry->task->mutex);
    // Only the pid is taken from the profile. The reset follows because data gathered under the
    // old PID must not be joined to packets of the new one; connected outputs stay connected.
    pEntry->profile.pid = pProfile->pid;
    sdk::demux_reset_pid(pEntry);
    return RM_OK;
}

RMstatus DCCClosePidEntry(struct DCCDemuxTaskPidEntry* pEntry)
{
    if (pEntry == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCClosePidEntry", std::to_string(pEntry->profile.pid));
    RMstatus st = sdk::fault("DCCClosePidEntry");
    if (st != RM_OK) return st;
    DCCDemuxTask* task = pEntry->task;
    std::lock_guard<std::recursive_mutex> lock(task->mutex);
    // Each open needs its own close: after two opens of PID 0x100 refs is 2, the first close
    // leaves 1 and returns, and the second removes the entry.
    if (--pEntry->refs > 0) return RM_OK;
    erase_one(task->pids, pEntry);
    if (task->dispatching > 0) {
        // A parked entry stays allocated, but with its outputs cleared it delivers to none of
        // them.
        pEntry->outputs.clear();
        task->closedPids.push_back(pEntry);
    } else {
        delete pEntry;
    }
    return RM_OK;
}

RMstatus DCCOpenDemuxOutput(struct DCCDemuxTask* pTask, const struct DCCDemuxOutputProfile* pProfile,
                            struct DCCDemuxOutput** ppOutput)
{
    if (pTask == nullptr || pProfile == nullptr || ppOutput == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCOpenDemuxOutput", std::to_string(pProfile->data_type));
    RMstatus st = sdk::fault("DCCOpenDemuxOutput");
    if (st != RM_OK) return st;
    auto* o = new DCCDemuxOutput();
    o->task = pTask;
    o->profile = *pProfile;
    // An output starts enabled, yet it is on no PID entry until DCCConnectOutputToPIDEntry adds
    // it.
    o->enabled = true;
    o->bytes = 0;
    o->lastPts = 0;
    o->hasPts = false;
    o->sinkFd = -1;
    std::lock_guard<std::recursive_mutex> lock(pTask->mutex);
    pTask->outputs.push_back(o);
    *ppOutput = o;
    return RM_OK;
}

RMstatus DCCCloseDemuxOutput(struct DCCDemuxOutput* pOutput)
{
    if (pOutput == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCCloseDemuxOutput");
    DCCDemuxTask* task = pOutput->task;
    std::lock_guard<std::recursive_mutex> lock(task->mutex);
    // An output may be connected to several PID entries, so all of the task's entries are
    // searched; one left behind would hold a dangling pointer.
    for (auto* p : task->pids) erase_one(p->outputs, pOutput);
    // Section entries outlive the output. They are only detached and can be connected to another
    // one later.
    for (auto* s : task->sections) {
        if (s->output == pOutput) s->output = nullptr;
    }
    erase_one(task->outputs, pOutput);
    sdk::sink_close(pOutput);
    sdk::demux_output_closing(pOutput);
    // The sink is closed at once, but the object itself must survive while dispatching is above
    // zero, so its deletion is put off.
    if (task->dispatching > 0) {
        task->closedOutputs.push_back(pOutput);
    } else {
        delete pOutput;
    }
    return RM_OK;
}

RMstatus DCCConnectOutputToPIDEntry(struct DCCDemuxOutput* pOutput, struct DCCDemuxTaskPidEntry* pEntry)
{
    if (pOutput == nullptr || pEntry == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCConnectOutputToPIDEntry", std::to_string(pEntry->profile.pid));
    RMstatus st = sdk::fault("DCCConnectOutputToPIDEntry");
    if (st != RM_OK) return st;
    std::lock_guard<std::recursive_mutex> lock(pEntry->task->mutex);
    // Connecting twice succeeds without a second list entry, so the output appears once per PID
    // entry.
    if (std::find(pEntry->outputs.begin(), pEntry->outputs.end(), pOutput) == pEntry->outputs.end()) {
        pEntry->outputs.push_back(pOutput);
    }
    return RM_OK;
}

RMstatus DCCDisconnectOutputFromPIDEntry(struct DCCDemuxOutput* pOutput, struct DCCDemuxTaskPidEntry* pEntry)
{
    if (pOutput == nullptr || pEntry == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCDisconnectOutputFromPIDEntry", std::to_string(pEntry->profile.pid));
    RMstatus st = sdk::fault("DCCDisconnectOutputFromPIDEntry");
    if (st != RM_OK) return st;
    std::lock_guard<std::recursive_mutex> lock(pEntry->task->mutex);
    // Disconnecting an output that is not connected also returns RM_OK. The output stays open and
    // keeps its other PIDs.
    erase_one(pEntry->outputs, pOutput);
    return RM_OK;
}

// Shared body of enable and disable; call carries the public function's name, so trace and fault
// see the call that was really made.
static RMstatus set_enabled(DCCDemuxOutput* pOutput, bool enabled, const char* call)
{
    if (pOutput == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace(call);
    RMstatus st = sdk::fault(call);
    if (st != RM_OK) return st;
    std::lock_guard<std::recursive_mutex> lock(pOutput->task->mutex);
    pOutput->enabled = enabled;
    return RM_OK;
}

RMstatus DCCEnableDemuxOutput(struct DCCDemuxOutput* pOutput)
{
    return set_enabled(pOutput, true, "DCCEnableDemuxOutput");
}

RMstatus DCCDisableDemuxOutput(struct DCCDemuxOutput* pOutput)
{
    return set_enabled(pOutput, false, "DCCDisableDemuxOutput");
}

RMstatus DCCFlushDemuxOutput(struct DCCDemuxOutput* pOutput)
{
    if (pOutput == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCFlushDemuxOutput");
    RMstatus st = sdk::fault("DCCFlushDemuxOutput");
    if (st != RM_OK) return st;
    std::lock_guard<std::recursive_mutex> lock(pOutput->task->mutex);
    // Parsing state belongs to the PID entry, not the output, so a flush resets each entry the
    // output is connected to, and other outputs on the same PID are affected too.
    for (auto* p : pOutput->task->pids) {
        if (std::find(p->outputs.begin(), p->outputs.end(), pOutput) != p->outputs.end()) sdk::demux_reset_pid(p);
    }
    return RM_OK;
}

RMstatus DCCGetDemuxOutputCounters(struct DCCDemuxOutput* pOutput, RMuint64* pBytes, RMuint64* pLastPts,
                                   RMbool* pHasPts)
{
    if (pOutput == nullptr) return RM_FATALINVALIDPOINTER;
    std::lock_guard<std::recursive_mutex> lock(pOutput->task->mutex);
    // Each result pointer may be null if that value is not wanted. Unlike the calls in
    // demux_pts.cpp, the PTS is given as stored, not halved.
    if (pBytes != nullptr) *pBytes = pOutput->bytes;
    if (pLastPts != nullptr) *pLastPts = pOutput->lastPts;
    if (pHasPts != nullptr) *pHasPts = pOutput->hasPts;
    return RM_OK;
}

RMstatus DCCOpenSectionEntry(struct DCCDemuxTask* pTask, const struct DCCSectionEntryProfile* pProfile,
                             struct DCCSectionEntry** ppEntry)
{
    if (pTask == nullptr || pProfile == nullptr || ppEntry == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCOpenSectionEntry", std::to_string(pProfile->match.comp[0]));
    RMstatus st = sdk::fault("DCCOpenSectionEntry");
    if (st != RM_OK) return st;
    auto* s = new DCCSectionEntry();
    s->task = pTask;
    s->profile = *pProfile;
    // A new entry has no output until DCCConnectSectionEntryToOutput sets one.
    s->output = nullptr;
    std::lock_guard<std::recursive_mutex> lock(pTask->mutex);
    pTask->sections.push_back(s);
    *ppEntry = s;
    return RM_OK;
}

RMstatus DCCSetSectionEntry(struct DCCSectionEntry* pEntry, const struct DCCSectionEntryProfile* pProfile)
{
    if (pEntry == nullptr || pProfile == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCSetSectionEntry");
    RMstatus st = sdk::fault("DCCSetSectionEntry");
    if (st != RM_OK) return st;
    std::lock_guard<std::recursive_mutex> lock(pEntry->task->mutex);
    // The whole profile is replaced, match included, while the connection to the output is kept.
    pEntry->profile = *pProfile;
    return RM_OK;
}

RMstatus DCCCloseSectionEntry(struct DCCSectionEntry* pEntry)
{
    if (pEntry == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCCloseSectionEntry");
    DCCDemuxTask* task = pEntry->task;
    std::lock_guard<std::recursive_mutex> lock(task->mutex);
    // The link runs both ways, so the entry is taken from its output's list as well as the task's
    // before it is deleted.
    if (pEntry->output != nullptr) erase_one(pEntry->output->sections, pEntry);
    erase_one(task->sections, pEntry);
    delete pEntry;
    return RM_OK;
}

RMstatus DCCConnectSectionEntryToOutput(struct DCCSectionEntry* pEntry, struct DCCDemuxOutput* pOutput)
{
    if (pEntry == nullptr || pOutput == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("DCCConnectSectionEntryToOutput");
    RMstatus st = sdk::fault("DCCConnectSectionEntryToOutput");
    if (st != RM_OK) return st;
    std::lock_guard<std::recursive_mutex> lock(pEntry->task->mutex);
    // An entry belongs to one output at a time, so connecting moves it. Removing it first also
    // keeps a repeated connection to the same output from listing it twice.
    if (pEntry->output != nullptr) erase_one(pEntry->output->sections, pEntry);
    pEntry->output = pOutput;
    pOutput->sections.push_back(pEntry);
    return RM_OK;
}
