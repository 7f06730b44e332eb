// The server's common-configuration text and external-audio record through
// their handlers. Input: one byte choosing the handler, then the payload
// (never zero-terminated). The panel is not attached, so only the readers
// and the store's writes run.
#include <cstring>
#include <vector>

#include "app/cnt_ctrl_app/core/srv_settings.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    central_ctrl_init_sys_state();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t choice = in.byte();
    // An exact copy, so reading past the payload is caught.
    const std::vector<uint8_t> payload(in.rest(), in.rest() + in.left());
    const uint32_t len = static_cast<uint32_t>(payload.size());
    if (choice % 2 == 0) {
        proc_srv_set_common_cfg(payload.data(), len);
    } else {
        proc_third_aud_dev_cfg(len, payload.data());
    }
    return 0;
}
