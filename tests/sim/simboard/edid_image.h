// Test EDID images, one per output resolution code (0..6), with and without
// audio: a 128-byte base block and one CEA-861 extension, checksums correct.
#pragma once

#include <cstdint>
#include <string>

// The file name tag of a resolution code ("1080", "1600", ...), or "".
std::string edid_resolution_tag(int code);
// Fills 256 bytes; 0, or -1 for a code outside 0..6.
int edid_make_image(int code, bool audio, uint8_t out[256]);
