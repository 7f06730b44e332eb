/*
 * Prints the two kinds of successful answer to cgiOut: a list of key and value members, and a data
 * reply around ready-made JSON. A list needs cgi_key_list_begin first, since each member starts
 * with its own comma, and cgi_key_list_end last to close the object.
 */
#include "web/cgi/common/key_list.h"

#include <cstdio>
#include <vector>

#include "lib/records/cmd_slot.h"
#include "web/cgi/common/cgic.h"

void cgi_key_list_begin()
{
    cgiHeaderContentType("text/plain");
    std::fputs("{\"success\":\"true\"", cgiOut);
}

void cgi_key_list_end()
{
    std::fputs("}", cgiOut);
}

void cgi_print_key(const char* key, const char* value, size_t maxLen)
{
    std::fprintf(cgiOut, ",\"%s\":\"%s\"", key, json_escape_text(value, maxLen).c_str());
}

void cgi_print_key_num(const char* key, long long value)
{
    std::fprintf(cgiOut, ",\"%s\":\"%lld\"", key, value);
}

void cgi_print_key_flag(const char* key, bool on)
{
    cgi_print_key(key, on ? "on" : "");
}

void cgi_data_reply_print(const char* memberOpening, const char* json, size_t len)
{
    cgiHeaderContentType("text/plain");
    std::fputs("{ \"success\" : \"true\", ", cgiOut);
    if (memberOpening != nullptr) std::fputs(memberOpening, cgiOut);
    // Written by length, so json needs no terminator; it is not escaped and must already be valid
    // JSON.
    if (json != nullptr && len > 0) std::fwrite(json, 1, len, cgiOut);
    std::fputs("}", cgiOut);
}

std::string covert_cmd_to_string(const uint8_t* slot, size_t slotSize)
{
    if (slot == nullptr || slotSize < 2) return std::string();
    // The byte count is passed on as a uint8_t, hence the cap at 255. A 32-byte slot gives room
    // 31.
    const size_t room = slotSize - 1 > 255 ? 255 : slotSize - 1;
    // Two hexadecimal digits for each byte plus the terminator: 63 characters for room 31.
    std::vector<char> text(2 * room + 1, '\0');
    covert_rec_cmd_to_string(slot, text.data(), static_cast<uint8_t>(room));
    return std::string(text.data());
}

void cgi_print_cmd_slot(const char* lenKey, const char* cmdKey, const uint8_t* slot, size_t slotSize)
{
    // A count beyond the slot prints as the slot's capacity, as its bytes do.
    const size_t room = slotSize > 1 ? slotSize - 1 : 0;
    cgi_print_key_num(lenKey, slot[0] < room ? slot[0] : room);
    cgi_print_key(cmdKey, covert_cmd_to_string(slot, slotSize).c_str());
}
