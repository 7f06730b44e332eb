// Broadcast sender for tests: cuts 16-bit stereo PCM into audio datagrams
// with their 16-byte frame headers and sends them to a multicast group at
// the pace of the audio they carry.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct BrdAudioFormat {
    uint32_t rate = 48000;  // Hz, one of the rate table's
    uint8_t frameCode = 8;  // log2 of the sample frames per datagram
    uint8_t coding = 3;     // 3 raw PCM, 1 CELT
    int8_t gain = 0;
    uint32_t reserved = 0;  // 1 asks receivers to relay the datagram
};

// Index of a rate in the broadcast's rate table; 0 when it has none.
uint8_t brd_rate_index(uint32_t hz);

// The 16-byte header of an audio datagram carrying datLen payload bytes.
std::vector<uint8_t> brd_audio_header(const BrdAudioFormat& f, uint16_t datLen);

// Datagrams of interleaved signed 16-bit little-endian stereo PCM, one per
// 1 << frameCode sample frames; a short last frame is padded with silence.
std::vector<std::vector<uint8_t>> brd_cut_pcm(const BrdAudioFormat& f, const std::vector<uint8_t>& pcm);

// Interleaved stereo tone of `seconds` at rate, amplitude of a quarter of full scale.
std::vector<uint8_t> brd_tone(uint32_t rate, double hz, double seconds);

class BrdSender {
   public:
    BrdSender() = default;
    ~BrdSender();
    BrdSender(const BrdSender&) = delete;
    BrdSender& operator=(const BrdSender&) = delete;

    // A UDP socket sending to group:port (multicast loop-back on, TTL 1).
    bool open(const std::string& group, uint16_t port);
    bool send(const std::vector<uint8_t>& datagram);
    // Sends each datagram at its time: start + i x frameNs, on absolute
    // deadlines so a late wake-up is caught up. The number sent; stops early
    // when *stop becomes true.
    size_t send_paced(const std::vector<std::vector<uint8_t>>& datagrams, uint64_t frameNs,
                      const std::atomic<bool>* stop = nullptr);

   private:
    int fd_ = -1;
    std::vector<uint8_t> addr_;
};
