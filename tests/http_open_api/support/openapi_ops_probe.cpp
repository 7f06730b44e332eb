// Runs one control operation of the open-API service against the main
// program's local server, over the tests' stand-in for the link client, then
// asks for the status and prints every frame received for WAIT_MS, a line
// as soon as it comes:
//   openapi_ops_probe PORT WAIT_MS power-on | power-off | main-volume N | none
// Output lines: "code=N", then "type=T body=BODY" per frame.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "http_open_api/openAPI_module/service/controller/control_link.h"
#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "lib/frame_codec/frame_codec.h"
#include "tests/http_open_api/support/test_link.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: openapi_ops_probe PORT WAIT_MS power-on|power-off|main-volume N|none\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!testlink::Connect(static_cast<uint16_t>(atoi(argv[1])))) {
        printf("Error:  cannot connect\n");
        return 1;
    }
    controller::SetControlLinkSend(testlink::Send);
    controller::Service svc;
    const std::string op = argv[3];
    int64_t code = 0;
    if (op == "power-on") {
        code = svc.DevicePowerOn();
    } else if (op == "power-off") {
        code = svc.DevicePowerOff();
    } else if (op == "main-volume" && argc > 4) {
        types::VolumeControl v;
        v.MainVolume = atoi(argv[4]);
        code = svc.MainVolumeStateCtrl(v);
    } else if (op != "none") {
        fprintf(stderr, "unknown operation %s\n", op.c_str());
        return 2;
    }
    printf("code=%lld\n", static_cast<long long>(code));
    testlink::Send("{\"primative\":\"GetStatus\"}");

    static uint8_t buf[65536];
    tFrameDecoder dec;
    FrameDecoderInit(&dec, buf, sizeof buf, FRAME_ESC_STRICT, FRAME_OVF_TRUNCATE);
    const int fd = testlink::Fd().load();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(atoi(argv[2]));
    for (;;) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) continue;
        uint8_t chunk[4096];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; i++) {
            if (!FrameDecoderPut(&dec, chunk[i])) continue;
            if (dec.len >= 4) {
                unsigned type = (dec.buf[0] << 8) | dec.buf[1];
                printf("type=%u body=%.*s\n", type, static_cast<int>(dec.len - 4),
                       reinterpret_cast<char*>(dec.buf + 4));
            }
            FrameDecoderReset(&dec);
        }
    }
    fflush(stdout);
    testlink::Close();
    return 0;
}
