// Key-list answers: the header, {"success":"true", one ,"key":"value" member
// per setting, then "}". Every value is a JSON string, escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/records/json_text.h"

// Prints the header and {"success":"true".
void cgi_key_list_begin();
// Prints "}".
void cgi_key_list_end();
// ,"key":"value" with the value escaped; a field of a record is read at most
// to maxLen bytes.
void cgi_print_key(const char* key, const char* value, size_t maxLen = static_cast<size_t>(-1));
void cgi_print_key_num(const char* key, long long value);
// "on" when set, else an empty text.
void cgi_print_key_flag(const char* key, bool on);

// The command bytes of a slot (byte 0 the count, capped at slotSize - 1) as
// "%02X" pairs.
std::string covert_cmd_to_string(const uint8_t* slot, size_t slotSize);
// Data reply: the header, { "success" : "true", (a blank after the comma),
// the member's opening (key and colon, as the program spells it), the JSON
// text of a settings file byte for byte, then "}".
void cgi_data_reply_print(const char* memberOpening, const char* json, size_t len);

// Two members: lenKey with the slot's count byte (at most slotSize - 1), cmdKey
// with its bytes.
void cgi_print_cmd_slot(const char* lenKey, const char* cmdKey, const uint8_t* slot, size_t slotSize);
