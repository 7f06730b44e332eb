// Answers and cookie lists of the conference screens. Input: one byte choosing
// the parser (even: answer, odd: cookie lines), then the text. The session
// texts stay terminated within their fields.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/huawei_screen_http.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    tHuaWeiScreenDataInfo info = {};
    if (data[0] % 2 == 0) {
        ParseHuaWeiScreenDataFromJson(text.c_str(), &info);
    } else if (huawei_screen_session_id_from_cookies(text.c_str(), info.sessionId) == 0 && info.sessionId[0] == '\0') {
        std::abort();
    }
    if (strnlen(info.sessionId, sizeof info.sessionId) >= sizeof info.sessionId ||
        strnlen(info.tokenId, sizeof info.tokenId) >= sizeof info.tokenId ||
        strnlen(info.isSytemSleep, sizeof info.isSytemSleep) >= sizeof info.isSytemSleep)
        std::abort();
    return 0;
}
