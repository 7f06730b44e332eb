// The JSON texts of the web pages: the RF-link text of the advanced page and
// the microphone equaliser text, through the parsers that build their records.
// Input: one byte choosing the parser (bit 0), then the text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "web/cgi/json_forms/json_forms.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t which = in.byte();
    // The form hands the programs a C text.
    const std::string text(reinterpret_cast<const char*>(in.rest()), in.left());
    const char* c = text.c_str();
    if ((which & 1) == 0) {
        cnt_sys_adv_cfg adv;
        cnt_rf_link_cfg rf;
        std::memset(&adv, 0, sizeof adv);
        std::memset(&rf, 0xA5, sizeof rf);
        const int rc = rf_link_from_json(c, &adv, &rf);
        if (rc != 0 && rc != -1) std::abort();
        // Channels 0 and 1 never take a setting.
        if (rc == 0 && ((rf.rf32ChannelDevOpenLink & 3u) != 0 || rf.rf32ChannelOpenLinkDelay[0] != 0)) std::abort();
        // A refused text leaves the records as they were.
        if (rc == -1 && rf.rf32ChannelDevOpenLink != 0xA5A5A5A5u) std::abort();
    } else {
        cnt_5g_mic_cfg cfg;
        const int rc = mic_cfg_from_json(c, std::strlen(c), &cfg);
        if (rc != 0 && rc != -1) std::abort();
    }
    return 0;
}
