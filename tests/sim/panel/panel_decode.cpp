/*
 * Turns one panel payload into a line of text for a person. panel_decode() checks that there is a
 * command byte, lets decode_known() pick a layout by that byte, and then adds a note when the
 * length byte disagrees. The small helpers at the top each read one kind of field by offset and
 * check the payload's size themselves, so a truncated payload gives "?" or shorter text instead of
 * a read past the end.
 */
#include "tests/sim/panel/panel_decode.h"

#include <cstdio>

namespace {

using Bytes = std::vector<uint8_t>;

// Prints the half-open range [from, to), clipped to the bytes present, so callers may pass a fixed
// upper offset for a short payload.
std::string hex(const Bytes& b, size_t from, size_t to)
{
    std::string s;
    char buf[4];
    for (size_t i = from; i < to && i < b.size(); ++i) {
        snprintf(buf, sizeof buf, s.empty() ? "%02X" : " %02X", b[i]);
        s += buf;
    }
    return s;
}

// Text up to its first zero, printable ASCII as is, other bytes as \xNN.
std::string text(const Bytes& b, size_t from, size_t len)
{
    // A quote inside the text comes out as \x22, so it can't be taken for the closing one.
    std::string s = "\"";
    for (size_t i = from; i < from + len && i < b.size() && b[i] != 0; ++i) {
        if (b[i] >= 0x20 && b[i] < 0x7F && b[i] != '"') {
            s += static_cast<char>(b[i]);
        } else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02X", b[i]);
            s += buf;
        }
    }
    return s + "\"";
}

std::string ip(const Bytes& b, size_t at)
{
    if (at + 4 > b.size()) return "?";
    return std::to_string(b[at]) + "." + std::to_string(b[at + 1]) + "." + std::to_string(b[at + 2]) + "." +
           std::to_string(b[at + 3]);
}

std::string num(const Bytes& b, size_t at)
{
    return at < b.size() ? std::to_string(b[at]) : "?";
}

// A name command: [idx][L][L name bytes].
std::string name_cmd(const char* what, const Bytes& p)
{
    // L is only an upper limit: text() stops earlier at a zero or at the end of the payload. 06 4A
    // 02 03 41 B0 A1 gives index 2 and three name bytes.
    size_t len = p.size() > 3 ? p[3] : 0;
    return std::string(what) + " " + num(p, 2) + " " + text(p, 4, len);
}

// Needs at least two bytes, which panel_decode() checks first; the p.size() - 2 below would wrap
// around on less.
std::string decode_known(const Bytes& p)
{
    // p[0] = N, p[1] = command, data from p[2].
    size_t end = p.size();
    switch (p[1]) {
    case 0x00:
        return "type query";
    case 0x01:
        return "room description " + text(p, 2, 32);
    case 0x02:
        return "LED " + num(p, 2) + " = " + num(p, 3);
    case 0x20:
        return "RF local actions: " + hex(p, 4, end);
    case 0x22:
        // Ten id bytes at 2..11, the address at 12..15, the online flag at 16 and the server
        // address at 17..20, which is read only when the flag is set.
        return "box info id " + text(p, 2, 10) + " ip " + ip(p, 12) + " server " +
               (p.size() > 16 && p[16] ? "online " + ip(p, 17) : std::string("offline"));
    case 0x23: {
        // The id is big-endian: 01 02 prints as 258.
        unsigned id = p.size() > 3 ? (p[2] << 8 | p[3]) : 0;
        size_t len = p.size() > 4 ? p[4] : 0;
        return "broadcast session " + std::to_string(id) + " " + text(p, 5, len);
    }
    case 0x24:
        return "device data to " + num(p, 2) + ": " + hex(p, 3, end);
    case 0x25:
        return "device link to " + num(p, 2) + " action " + num(p, 3);
    case 0x26:
        return "broadcast programme " + text(p, 3, p.size() > 2 ? p[2] : 0);
    case 0x27:
        return "RF device " + num(p, 2) + " type " + num(p, 3) + " name " + text(p, 5, p.size() > 4 ? p[4] : 0);
    case 0x28:
        return "card reader data: " + hex(p, 3, end);
    case 0x29: {
        static const char* kinds[] = {"main", "mic", "broadcast"};
        // The p[2] < 3 test keeps the index inside kinds; type 7 prints as "type 7".
        std::string kind = p.size() > 2 && p[2] < 3 ? kinds[p[2]] : "type " + num(p, 2);
        return "audio " + kind + " level " + num(p, 3);
    }
    case 0x2C:
        return "IP talk state " + num(p, 2);
    case 0x2D:
        return "IP talk audio, " + std::to_string(p.size() - 2) + " bytes";
    case 0x30:
        return "RF control map: " + hex(p, 4, end);
    case 0x31:
        return "microphone DSP mode " + num(p, 2) + ": " + hex(p, 3, 9);
    case 0x32:
        return "RF time calibration: " + hex(p, 2, end);
    case 0x33:
        return "VLAN table: " + hex(p, 2, end);
    case 0x34:
        return "VLAN reset";
    case 0x37:
        return "QR code " + text(p, 2, p.size() - 2);
    case 0x38:
        return "panel settings: " + hex(p, 2, end);
    case 0x40:
        // Five type bytes at 2..6, then two 32-byte slots at 7 and 39, of which at most 31 bytes
        // are shown.
        return "projector types " + hex(p, 2, 7) + " " + text(p, 7, 31) + " " + text(p, 39, 31);
    case 0x41:
        return "card check type " + num(p, 2) + " result " + num(p, 3) + " card " + text(p, 5, p.size() > 4 ? p[4] : 0);
    case 0x43: {
        int t = p.size() > 3 ? (p[2] << 8 | p[3]) : 0;
        int h = p.size() > 5 ? (p[4] << 8 | p[5]) : 0;
        return "environment temperature " + std::to_string(t) + " humidity " + std::to_string(h) + " rest " +
               hex(p, 6, end);
    }
    case 0x44:
        return "alarm action " + num(p, 2);
    case 0x47:
        return name_cmd("air-mode name", p);
    case 0x48:
        return "class-over countdown " + num(p, 2);
    case 0x49:
        return name_cmd("brightness name", p);
    case 0x4A:
        return name_cmd("channel name", p);
    // The panel's own commands.
    case 0x80:
        return p.size() > 2 ? "type report " + num(p, 2) : "type report";
    case 0x81:
        return "key " + num(p, 2) + (p.size() > 3 && p[3] ? " pressed" : " released");
    default:
        break;
    }
    char buf[32];
    snprintf(buf, sizeof buf, "command 0x%02X", p[1]);
    return std::string(buf) + (p.size() > 2 ? ": " + hex(p, 2, end) : "");
}

}  // namespace

std::string panel_decode(const std::vector<uint8_t>& payload)
{
    if (payload.size() < 2) return "short payload: " + hex(payload, 0, payload.size());
    std::string s = decode_known(payload);
    // N counts the bytes after itself, so 02 34 has N = 2 but one byte following. The fields are
    // still decoded and the mismatch is just noted.
    if (payload[0] != payload.size() - 1) {
        s += " (length byte " + std::to_string(payload[0]) + ", " + std::to_string(payload.size() - 1) +
             " bytes follow)";
    }
    return s;
}
