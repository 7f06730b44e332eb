// Bytes from the main program through the open-API service's link client:
// frame collection, the body checks, decoding by kind and the cache updates.
// Never a crash; the views stay well formed and the volumes on 0..100.
// Input: the first byte splits the rest into two reads; the rest is the
// stream.
#include <string>

#include "fuzz/fuzz_support.h"
#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "http_open_api/openAPI_module/service/controller/link_client.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    size_t cut = in.byte();
    size_t left = 0;
    const uint8_t* rest = in.take(size, &left);
    if (cut > left) cut = left;

    controller::Service service;
    controller::LinkClient link("127.0.0.1", 1, controller::LinkTiming{}, [&service](const std::string& body, int len) {
        return service.tcpSrvJsonMsgProcess(body, len);
    });
    link.handleReceiveData(rest, cut);
    link.handleReceiveData(rest + cut, left - cut);

    nlohmann::ordered_json legacy, status, config;
    service.GetStatus(&legacy);
    service.GetV1Status({"all"}, &status);
    service.GetV1Config({"all"}, &config);
    (void)(legacy.dump() + status.dump() + config.dump());
    auto s = service.status().Get();
    for (int v : {s.MainAudVol, s.MicAudVol, s.BroadcastVol})
        if (v > 100) __builtin_trap();
    if (!s.RfDevState.empty() && s.RfDevState.size() != 30) __builtin_trap();
    return 0;
}
