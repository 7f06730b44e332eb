// Command slots: byte 0 the count n, bytes 1..n the bytes sent to a device.
// Conversions from and to the hexadecimal texts of the server protocol.
#pragma once

#include <cstddef>
#include <cstdint>

// Packs the first min(strlen(text), digitLimit) characters of text into a
// slot of slotSize bytes: every two characters make one byte (characters that
// are not hexadecimal digits count as 0), an odd last digit makes one more
// byte only when it is not 0, at most slotSize - 1 bytes are stored. Byte 0
// is the count, the rest of the slot is zeroed. Returns the count.
size_t cmd_slot_pack(uint8_t* slot, size_t slotSize, const char* text, size_t digitLimit);
// Fills a 32-byte slot from at most the first 62 characters of cmd (other
// characters count as digit 0; an odd last digit is kept only when non-zero).
// Slot bytes 32 and later are not touched. Returns 0.
int covert_rec_cmd(uint8_t* pro_cmd, const char* cmd);
// Converts pairs of hexadecimal digits into bytes, at most maxLen/2 of them,
// and writes a zero byte after them. 0 without writing for a null pointer or
// an odd-length text; otherwise the number of bytes.
int covert_data_cmd(uint8_t* pro_cmd, const char* cmd, uint32_t maxLen);
// Appends slot bytes 1..min(slot[0], dataLen) as "%02X" pairs at the end of
// strCmd (a zeroed buffer of at least 2 * dataLen + 1 bytes). -1 when strCmd
// is null, else 0.
int covert_rec_cmd_to_string(const uint8_t* binCmd, char* strCmd, uint8_t dataLen);
