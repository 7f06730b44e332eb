// In-band commands of TS outputs and the outputs' module ids. The command
// FIFOs have their own lock, taken after a task's and never before one.
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/media_sdk/demux_inband.h"
#include "platform/media_sdk/demux_internal.h"
#include "platform/media_sdk/rua.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

// Gives a demultiplexer output a module id on first need and keeps a queue of commands under that
// id. The packet path fills the queue when a TS packet announces a discontinuity, and a property
// read takes the oldest entry out. Both sides meet in one process-wide map, so a reader needs the
// id but not the task's lock. Closing the output removes its queue.
constexpr size_t kInbandFifo = 16;

struct Fifos {
    std::mutex mutex;
    std::map<RMuint32, std::deque<InbandCommandX_type>> byModule;
};

// Allocated once and not deleted, so the map and its mutex stay usable while static objects are
// destroyed at exit.
Fifos& fifos()
{
    static Fifos* f = new Fifos;
    return *f;
}

std::atomic<RMuint32> gNextOutputIndex{0};

// Under the output's task lock.
RMuint32 module_of(DCCDemuxOutput* out)
{
    // Creating the empty queue together with the id lets a read before the first command answer
    // RM_PENDING; an id missing from the map gives RM_ERROR.
    if (out->moduleId == 0) {
        out->moduleId = EMHWLIB_MODULE(DemuxOutputModule, gNextOutputIndex++ & 0xFFFFFF);
        std::lock_guard<std::mutex> lock(fifos().mutex);
        fifos().byModule[out->moduleId];
    }
    return out->moduleId;
}

}  // namespace

namespace sdk {

// A discontinuity indicator in the adaptation field queues a command.
void inband_packet(DCCDemuxOutput* out, const RMuint8* pkt)
{
    RMuint32 module = module_of(out);
    // A zero-length adaptation field has no flags byte, so pkt[5] would already be payload.
    bool adaptation = (pkt[3] & 0x20) != 0 && pkt[4] > 0;
    if (adaptation && (pkt[5] & 0x80) != 0) {
        InbandCommandX_type c = {};
        c.Type = InbandCommandX_discontinuity;
        c.Pid = static_cast<RMuint32>(((pkt[1] & 0x1F) << 8) | pkt[2]);
        c.PacketCount = out->packets;
        std::lock_guard<std::mutex> lock(fifos().mutex);
        auto& q = fifos().byModule[module];
        if (q.size() < kInbandFifo) q.push_back(c);
    }
    ++out->packets;
}

bool inband_get_property(RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 size, RMstatus* pStatus)
{
    // False passes the request on to other handlers; true means it was handled here, even when
    // *pStatus holds an error.
    if ((moduleId & 0xFF) != DemuxOutputModule || propertyId != RMGenericPropertyID_InbandCommandX) return false;
    if (size != sizeof(InbandCommandX_type)) {
        *pStatus = RM_INVALID_PARAMETER;
        return true;
    }
    std::lock_guard<std::mutex> lock(fifos().mutex);
    auto it = fifos().byModule.find(moduleId);
    if (it == fifos().byModule.end()) {
        *pStatus = RM_ERROR;
    } else if (it->second.empty()) {
        *pStatus = RM_PENDING;
    } else {
        memcpy(pValue, &it->second.front(), sizeof(InbandCommandX_type));
        it->second.pop_front();
        *pStatus = RM_OK;
    }
    return true;
}

void demux_output_closing(DCCDemuxOutput* out)
{
    ts_out_detach(out);
    if (out->moduleId == 0) return;
    std::lock_guard<std::mutex> lock(fifos().mutex);
    fifos().byModule.erase(out->moduleId);
}

}  // namespace sdk

RMstatus DCCGetInfoDemuxOutput(struct DCCDemuxOutput* pOutput, struct DCCDemuxOutputInfo* pInfo)
{
    if (pOutput == nullptr || pInfo == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCGetInfoDemuxOutput");
    if (st != RM_OK) return st;
    std::lock_guard<std::recursive_mutex> lock(pOutput->task->mutex);
    pInfo->ModuleID = module_of(pOutput);
    pInfo->DataType = pOutput->profile.data_type;
    return RM_OK;
}
