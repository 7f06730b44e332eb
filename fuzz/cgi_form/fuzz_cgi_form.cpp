// A CGI request through cgicc and the cgic-style form functions, and every
// field's text through the command-slot packing and printing and the strict
// dotted-address reading.
// Input: one byte of flags (bits 0-1: GET, url-encoded POST, multipart POST,
// POST with a bad length), one byte of text size (1..256), then the query
// or body.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/records/cmd_slot.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/form_fields.h"
#include "web/cgi/common/key_list.h"

namespace {

const char* const kNames[] = {"name", "a", "prj1_open_cmd", "sel", "x"};
const char* const kChoices[] = {"0", "1", "2", "disable", "enable"};

void check_text(const char* name, size_t max)
{
    // Exactly max bytes: a write past them is caught.
    std::vector<char> buf(max);
    cgiFormResultType rc = cgiFormStringNoNewlines(name, buf.data(), static_cast<int>(max));
    if (rc != cgiFormSuccess && rc != cgiFormTruncated && rc != cgiFormEmpty && rc != cgiFormNotFound) std::abort();
    size_t len = strnlen(buf.data(), max);
    if (len == max) std::abort();
    if (std::memchr(buf.data(), '\r', len) != nullptr || std::memchr(buf.data(), '\n', len) != nullptr) std::abort();

    // An address read from the text prints back as one that reads the same.
    uint32_t host = 0;
    if (ip_text_to_host(buf.data(), &host)) {
        char again[16];
        std::snprintf(again, sizeof again, "%u.%u.%u.%u", host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF,
                      host & 0xFF);
        uint32_t back = 0;
        if (!ip_text_to_host(again, &back) || back != host) std::abort();
    }

    // The text packed into each slot size the programs use, then printed.
    const size_t slots[][2] = {{64, 126}, {32, 62}, {10, 18}};
    for (const auto& s : slots) {
        std::vector<uint8_t> slot(s[0]);
        size_t n = cmd_slot_pack(slot.data(), s[0], buf.data(), s[1]);
        if (n != slot[0] || n > s[0] - 1) std::abort();
        for (size_t i = 1 + n; i < s[0]; ++i) {
            if (slot[i] != 0) std::abort();
        }
        if (covert_cmd_to_string(slot.data(), s[0]).size() != 2 * n) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t mode = in.byte() & 0x03;
    const size_t max = 1 + in.byte();
    const std::string text(reinterpret_cast<const char*>(in.rest()), in.left());

    std::map<std::string, std::string> vars;
    if (mode == 0) {
        vars = {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", text}};
    } else {
        vars = {{"REQUEST_METHOD", "POST"},
                {"CONTENT_TYPE", mode == 2 ? "multipart/form-data; boundary=B" : "application/x-www-form-urlencoded"},
                {"CONTENT_LENGTH", std::to_string(text.size() + (mode == 3 ? 5 : 0))}};
    }
    int rc = cgiFormLoad(
        [&vars](const char* name) {
            auto it = vars.find(name);
            return it != vars.end() ? it->second : std::string();
        },
        text);
    if (rc != 0 && rc != -1) std::abort();
    if (rc == -1 && cgiFormFieldCount() != 0) std::abort();

    for (const char* name : kNames) {
        int v = 0;
        cgiFormInteger(name, &v, 0);
        cgiFormCheckboxSingle(name);
        int choice = -1;
        cgiFormSelectSingle(name, kChoices, 5, &choice, 0);
        if (choice < 0 || choice >= 5) std::abort();
        cgiFormRadio(name, kChoices, 2, &choice, 0);
        check_text(name, max);
    }
    return 0;
}
