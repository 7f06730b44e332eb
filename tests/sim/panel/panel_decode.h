// Names and fields of panel payloads ([N][command][data]) for people reading
// the panel simulator's output: commands the box sends and those the panel
// sends; anything else as hex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// E.g. "LED 5 = 1", "audio mic level 20", "type report 1"; an unknown command
// gives "command 0x5A: 01 02"; a payload whose N does not match its length
// gets " (length byte N, M bytes follow)" added.
std::string panel_decode(const std::vector<uint8_t>& payload);
