// The frames of the local link: type (2 bytes), body length (2 bytes), body,
// all big-endian, sent between 0x7E delimiters with 0x7D escapes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace util {

constexpr uint16_t kTcpMsgJson = 1;
constexpr uint16_t kTcpMsgKeepAlive = 2;

// One received frame after unescaping.
struct TcpMsg {
    int Cmd = 0;
    int BodyLen = 0;
    std::string Body;
};

inline std::vector<uint8_t> Uint16ToBytes(uint16_t n)
{
    return {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n & 0xFF)};
}

inline uint16_t BytesToUint16(const uint8_t* b)
{
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

// Splits an unescaped frame; the length field is not checked here.
TcpMsg NewTcpMsg(const uint8_t* frame, size_t n);

// The wire form of a frame: 0x7E, the escaped type, length and body, 0x7E.
// The length field is body.size() modulo 65536; callers check the size.
std::string TcpMsgFrame(uint16_t type, const std::string& body);

}  // namespace util
