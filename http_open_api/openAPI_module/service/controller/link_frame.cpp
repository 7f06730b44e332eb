/*
 * Converts between link messages and their bytes: one function splits an already unescaped frame,
 * the other builds and escapes a complete one.
 */
#include "http_open_api/openAPI_module/service/controller/link_frame.h"

#include "lib/frame_codec/frame_codec.h"

namespace util {

// Short input leaves the later fields at their defaults. The bytes 00 01 00 02 7B 7D give Cmd 1,
// BodyLen 2 and Body "{}".
TcpMsg NewTcpMsg(const uint8_t* frame, size_t n)
{
    TcpMsg m;
    if (n >= 2) m.Cmd = BytesToUint16(frame);
    if (n >= 4) m.BodyLen = BytesToUint16(frame + 2);
    if (n >= 5) m.Body.assign(reinterpret_cast<const char*>(frame + 4), n - 4);
    return m;
}

std::string TcpMsgFrame(uint16_t type, const std::string& body)
{
    std::vector<uint8_t> raw = Uint16ToBytes(type);
    std::vector<uint8_t> len = Uint16ToBytes(static_cast<uint16_t>(body.size()));
    raw.insert(raw.end(), len.begin(), len.end());
    raw.insert(raw.end(), body.begin(), body.end());
    // Reserved at the worst case, so escaping never reallocates.
    std::string out(FrameEncodedMax(static_cast<uint32_t>(raw.size())), '\0');
    int n = FrameEncode(raw.data(), static_cast<uint32_t>(raw.size()), reinterpret_cast<uint8_t*>(&out[0]),
                        static_cast<uint32_t>(out.size()));
    // A failed encode gives an empty string.
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

}  // namespace util
