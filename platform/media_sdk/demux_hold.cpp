// Outputs that hold their data until asked for it: what the demultiplexer
// takes from RUASendData waits on each data output, the task's data-ready
// event is set, and DCCReceiveDataFromDemuxOutput hands it to the callbacks.
// Decoder outputs feed their decoder's data FIFO, whose fill the decoder
// module reports, and a picture reaching a video decoder sets its
// new-picture event.
#include <algorithm>
#include <cstring>

#include "platform/media_sdk/demux_internal.h"
#include "platform/media_sdk/demux_receive.h"
#include "platform/media_sdk/rua.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

// An output whose data nobody asks for drops what comes beyond this.
constexpr size_t kMaxHeldBytes = 8u << 20;
// Pieces handed out per DCCReceiveDataFromDemuxOutput.
constexpr int kPiecesPerReceive = 1024;

bool category_is(RMuint32 moduleId, RMuint32 category)
{
    return (moduleId & 0xFF) == category;
}

bool holds_data(const DCCDemuxTask* task)
{
    for (const auto* o : task->outputs) {
        if (!o->held.empty()) return true;
    }
    return false;
}

bool is_open(const DCCDemuxTask* task, const DCCDemuxOutput* o)
{
    return std::find(task->outputs.begin(), task->outputs.end(), o) != task->outputs.end();
}

}  // namespace

namespace sdk {

void output_deliver(DCCDemuxOutput* o, const RMuint8* a, RMuint32 na, const RMuint8* b, RMuint32 nb)
{
    if (o->profile.pCallback == nullptr) return;
    DCCDemuxTask* task = o->task;
    if (!task->holding && o->held.empty()) {
        o->profile.pCallback(const_cast<RMuint8*>(a), na, const_cast<RMuint8*>(b), nb, o->profile.pContext);
        return;
    }
    if (o->heldBytes + na + nb > kMaxHeldBytes) {
        trace("demux output overflow");
        return;
    }
    std::vector<RMuint8> piece(a, a + na);
    if (nb > 0) piece.insert(piece.end(), b, b + nb);
    o->heldBytes += piece.size();
    o->held.push_back(std::move(piece));
    if (!task->dataReady) {
        task->dataReady = true;
        raise_event(task->moduleId, RMDemuxTaskEvent_OutputDataReady);
    }
}

void decoder_took(DCCDemuxOutput* o, RMuint32 size, bool pictureStart)
{
    o->fifoBytes += size;
    RMuint32 module = o->profile.consumer_module_id;
    if (pictureStart && category_is(module, VideoDecoder)) raise_event(module, RMVideoDecoderEvent_NewPicture);
}

RMstatus demux_send_held(DCCDemuxTask* task, const RMuint8* data, RMuint32 size)
{
    std::lock_guard<std::recursive_mutex> lock(task->mutex);
    task->holding = true;
    RMstatus st = DCCDemuxTaskSendData(task, data, size);
    task->holding = false;
    return st;
}

void demux_drop_held(DCCDemuxTask* task)
{
    std::lock_guard<std::recursive_mutex> lock(task->mutex);
    for (auto* o : task->outputs) {
        o->held.clear();
        o->heldBytes = 0;
        o->fifoBytes = 0;
    }
    task->dataReady = false;
    clear_event(task->moduleId, RMDemuxTaskEvent_OutputDataReady);
}

bool fifo_get_property(RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 size, RMstatus* pStatus)
{
    if (propertyId != RMGenericPropertyID_DataFIFOInfo) return false;
    if (!category_is(moduleId, VideoDecoder) && !category_is(moduleId, AudioDecoder)) return false;
    DataFIFOInfo info = {};
    if (size != sizeof info) {
        *pStatus = RM_INVALID_PARAMETER;
        return true;
    }
    *pStatus = fault("RMGenericPropertyID_DataFIFOInfo");
    if (*pStatus != RM_OK) return true;
    RMuint64 bytes = demux_consumer_fifo_bytes(moduleId);
    info.Readable = static_cast<RMuint32>(std::min<RMuint64>(bytes, 0xFFFFFFFFu));
    info.Size = std::max<RMuint32>(info.Readable, 0x100000);
    info.Writable = info.Size - info.Readable;
    memcpy(pValue, &info, sizeof info);
    if (info.Readable != 0)
        trace("RMGenericPropertyID_DataFIFOInfo", std::to_string(moduleId) + " " + std::to_string(info.Readable));
    return true;
}

}  // namespace sdk

RMstatus DCCReceiveDataFromDemuxOutput(struct DCCDemuxTask* pTask)
{
    if (pTask == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCReceiveDataFromDemuxOutput");
    if (st != RM_OK) return st;
    std::lock_guard<std::recursive_mutex> lock(pTask->mutex);
    ++pTask->dispatching;
    int budget = kPiecesPerReceive;
    // A callback may open or close outputs: walk a copy, skip the closed.
    std::vector<DCCDemuxOutput*> outputs = pTask->outputs;
    for (auto* o : outputs) {
        while (budget > 0 && is_open(pTask, o) && !o->held.empty()) {
            std::vector<RMuint8> piece = std::move(o->held.front());
            o->held.pop_front();
            o->heldBytes -= piece.size();
            --budget;
            if (o->enabled && o->profile.pCallback != nullptr) {
                o->profile.pCallback(piece.data(), static_cast<RMuint32>(piece.size()), nullptr, 0,
                                     o->profile.pContext);
            }
        }
    }
    sdk::demux_dispatch_end(pTask);
    if (holds_data(pTask)) return RM_PENDING;
    pTask->dataReady = false;
    sdk::clear_event(pTask->moduleId, RMDemuxTaskEvent_OutputDataReady);
    return RM_OK;
}
