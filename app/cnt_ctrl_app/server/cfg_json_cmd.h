// Serial settings shared by the device records' JSON: command slots as
// hexadecimal texts, and the data-bit codes as they travel.
#pragma once

#include <json-c/json.h>

#include <cstdint>

// Adds the hexadecimal text of a 32-byte command slot (at most 31 bytes).
bool json_add_cmd(json_object* obj, const char* key, const uint8_t* slot);
// Data-bit codes 0 and 1 travel swapped; other codes as they are.
uint8_t data_bit_to_json(uint8_t code);
// A received data-bit value: 0 for non-zero, 1 for zero.
uint8_t data_bit_from_json(int32_t value);
