// Arbitrary bytes through the transport-stream demultiplexer, cut into
// pieces of sizes taken from the input, and through the PAT and PMT parsers.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/media_sdk/media_sdk.h"
#include "platform/media_sdk/sdk_sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

RUA* gRua = nullptr;

RMstatus parse_section(RMuint8* p, RMuint32 n, RMuint8*, RMuint32, void*)
{
    DCCPATInfoType pat;
    DCCParsePATSection(p, n, &pat);
    auto pmt = std::make_unique<DCCPMTInfoType>();
    if (DCCParsePMTSection(p, n, pmt.get()) == RM_OK) {
        for (RMuint32 i = 0; i < pmt->count; ++i) DCCGetStreamKind(&pmt->stream[i]);
    }
    return RM_OK;
}

RMstatus drop(RMuint8*, RMuint32, RMuint8*, RMuint32, void*)
{
    return RM_OK;
}

void connect(DCCDemuxTask* task, RMuint16 pid, RMuint32 type, DCCDemuxDataCallback cb, bool tableFilter)
{
    DCCDemuxTaskPidEntryProfile pp = {};
    pp.pid = pid;
    DCCDemuxTaskPidEntry* entry = nullptr;
    DCCOpenPidEntry(task, &pp, &entry);
    DCCDemuxOutputProfile op = {};
    op.kind = DCCDemuxOutput_data;
    op.data_type = type;
    op.pCallback = cb;
    DCCDemuxOutput* out = nullptr;
    DCCOpenDemuxOutput(task, &op, &out);
    if (tableFilter) {
        DCCSectionEntryProfile sp = {};
        sp.match.mask[0] = 0xFD;  // PAT or PMT
        sp.match.mode[0] = 0xFF;
        sp.match.mask[5] = 0x3F;  // and a version other than 5
        sp.match.mode[5] = 0xC0;
        sp.match.comp[5] = 5 << 1 | 1;
        DCCSectionEntry* se = nullptr;
        DCCOpenSectionEntry(task, &sp, &se);
        DCCConnectSectionEntryToOutput(se, out);
    }
    DCCConnectOutputToPIDEntry(out, entry);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    RUACreateInstance(&gRua, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gRua == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
    // The simulated SDK's call trace would otherwise grow with every input.
    media_sdk_sim::reset();
    // The parsers on the raw input.
    parse_section(const_cast<RMuint8*>(data), static_cast<RMuint32>(size), nullptr, 0, nullptr);

    DCCDemuxTask* task = nullptr;
    if (DCCOpenDemuxTask(gRua, &task) != RM_OK) return 0;
    connect(task, 0, EMhwlibDataType_PSI, parse_section, true);
    connect(task, 0x1000, EMhwlibDataType_PSI, parse_section, false);
    connect(task, 0x100, EMhwlibDataType_VideoPayloadWithPTS, drop, false);
    connect(task, 0x101, EMhwlibDataType_AudioPES, drop, false);
    connect(task, 0x102, EMhwlibDataType_TS192, drop, false);
    connect(task, 0x103, EMhwlibDataType_PCR, drop, false);
    // First byte: the piece size; the rest: the stream.
    size_t piece = size > 0 ? static_cast<size_t>(data[0]) * 7 + 1 : 1;
    size_t off = size > 0 ? 1 : 0;
    while (off < size) {
        size_t n = size - off < piece ? size - off : piece;
        DCCDemuxTaskSendData(task, data + off, static_cast<RMuint32>(n));
        off += n;
    }
    DCCCloseDemuxTask(task);
    return 0;
}
