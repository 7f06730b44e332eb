// Card numbers typed by the console card reader, assembled into lines.
#pragma once

#include <cstddef>
#include <cstdint>

// Longest card number; a longer run without a line end is discarded.
constexpr uint32_t MGMR_IC_LINE_MAX = 30;

struct tIcLineBuf {
    uint8_t buf[MGMR_IC_LINE_MAX + 1];
    uint32_t len;
};

// Feeds bytes read from the reader. Each line of 1..30 bytes ended by CR or LF
// is posted to the manager as type 55 (no terminator); the 31st byte without
// a line end empties the line. Returns the number of lines posted.
int ic_reader_feed(tIcLineBuf* line, const uint8_t* data, size_t n);
