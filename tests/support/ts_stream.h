// Test transport streams: a short MPEG-2 video + MP2 audio stream made by
// ffmpeg in a temporary folder, ffmpeg's own elementary streams of it, and
// hand-made PSI packets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media_sdk/demux.h"

namespace ts_test {

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool run(const std::string& cmd)
{
    return system(cmd.c_str()) == 0;
}

// dir/test.ts (seconds long, 160x120), dir/v.ref and dir/a.ref as ffmpeg
// copies the video and audio out of it. False when ffmpeg failed.
inline bool make_stream(const std::string& dir, int seconds = 10)
{
    std::string ts = dir + "/test.ts";
    return run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i "
               "sine=frequency=440:sample_rate=48000 -t " +
               std::to_string(seconds) + " -c:v mpeg2video -b:v 500k -c:a mp2 -b:a 128k -f mpegts '" + ts + "'") &&
           run("ffmpeg -nostdin -v error -y -i '" + ts + "' -map 0:v -c copy -f mpeg2video '" + dir + "/v.ref'") &&
           run("ffmpeg -nostdin -v error -y -i '" + ts + "' -map 0:a -c copy -f mp2 '" + dir + "/a.ref'");
}

// A long-form section: table id, id extension, version, body; CRC appended.
inline std::vector<uint8_t> section(uint8_t tableId, uint16_t ext, uint8_t version, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> s(8 + body.size());
    s[0] = tableId;
    s[3] = static_cast<uint8_t>(ext >> 8);
    s[4] = static_cast<uint8_t>(ext);
    s[5] = static_cast<uint8_t>(0xC1 | (version & 0x1F) << 1);
    std::copy(body.begin(), body.end(), s.begin() + 8);
    size_t len = s.size() - 3 + 4;
    s[1] = static_cast<uint8_t>(0xB0 | len >> 8);
    s[2] = static_cast<uint8_t>(len);
    uint32_t crc = DCCCrc32Mpeg2(s.data(), static_cast<RMuint32>(s.size()));
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return s;
}

inline std::vector<uint8_t> pat_section(uint8_t version, const std::vector<std::pair<uint16_t, uint16_t>>& programs)
{
    std::vector<uint8_t> body;
    for (auto& p : programs) {
        body.push_back(static_cast<uint8_t>(p.first >> 8));
        body.push_back(static_cast<uint8_t>(p.first));
        body.push_back(static_cast<uint8_t>(0xE0 | p.second >> 8));
        body.push_back(static_cast<uint8_t>(p.second));
    }
    return section(0x00, 1, version, body);
}

// A PMT section: program number, PCR PID and streams {stream_type, PID,
// descriptor bytes}.
struct PmtStream {
    uint8_t type;
    uint16_t pid;
    std::vector<uint8_t> descriptors;
};
inline std::vector<uint8_t> pmt_section(uint8_t version, uint16_t program, uint16_t pcrPid,
                                        const std::vector<PmtStream>& streams)
{
    std::vector<uint8_t> body = {static_cast<uint8_t>(0xE0 | pcrPid >> 8), static_cast<uint8_t>(pcrPid), 0xF0, 0};
    for (auto& s : streams) {
        size_t n = s.descriptors.size();
        body.insert(body.end(), {s.type, static_cast<uint8_t>(0xE0 | s.pid >> 8), static_cast<uint8_t>(s.pid),
                                 static_cast<uint8_t>(0xF0 | n >> 8), static_cast<uint8_t>(n)});
        body.insert(body.end(), s.descriptors.begin(), s.descriptors.end());
    }
    return section(0x02, program, version, body);
}

// One packet carrying a whole section from its start (pointer field 0).
inline std::vector<uint8_t> psi_packet(uint16_t pid, const std::vector<uint8_t>& sec, uint8_t cc = 0)
{
    std::vector<uint8_t> p(188, 0xFF);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>(0x40 | pid >> 8);
    p[2] = static_cast<uint8_t>(pid);
    p[3] = static_cast<uint8_t>(0x10 | (cc & 0x0F));
    p[4] = 0;
    for (size_t i = 0; i < sec.size() && i + 5 < 188; ++i) p[5 + i] = sec[i];
    return p;
}

// One packet starting a video PES packet with PTS 0 on the PID: 170
// elementary-stream bytes of 0xAB.
inline std::vector<uint8_t> video_pes_packet(uint16_t pid)
{
    std::vector<uint8_t> p = {0x47, static_cast<uint8_t>(0x40 | pid >> 8), static_cast<uint8_t>(pid), 0x10};
    const uint8_t pes[] = {0, 0, 1, 0xE0, 0, 0, 0x80, 0x80, 5, 0x21, 0, 1, 0, 1};
    p.insert(p.end(), std::begin(pes), std::end(pes));
    p.resize(188, 0xAB);
    return p;
}

}  // namespace ts_test
