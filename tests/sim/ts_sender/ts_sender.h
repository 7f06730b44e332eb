// Broadcast sender for tests: a transport stream sent to a multicast group
// as video broadcast datagrams (16-byte frame header, then 1316-byte
// payloads of seven whole packets or 1484-byte ones) at a given bit rate,
// with switches for loss, duplicates, gaps, bit-rate code changes and
// stream descriptions.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace ts_sender {

constexpr size_t kHeaderLen = 16;

// A data datagram: header (bit-rate markers and code when code >= 0) and payload.
std::vector<uint8_t> data_datagram(const uint8_t* payload, size_t size, int code = -1);
// A stream-description datagram (flag 90) of a session and file index.
std::vector<uint8_t> description_datagram(uint16_t sessId, uint16_t fileIdx, const std::string& name);

struct Options {
    std::string group = "239.10.0.1";
    uint16_t port = 5004;
    std::string iface = "127.0.0.1";  // interface the datagrams leave by
    uint64_t bitRate = 5000000;       // payload bits per second; 0: as fast as possible
    size_t payload = 1316;            // 1316 or 1484
    int bitRateCode = -1;             // code in every data datagram; -1: no markers
    // Bit-rate code changes: from datagram `at` on, the code is `code`.
    struct CodeChange {
        size_t at;
        int code;
    };
    std::vector<CodeChange> codeChanges;
    size_t dropEvery = 0;       // every Nth datagram is not sent (loss)
    size_t duplicateEvery = 0;  // every Nth datagram is sent twice
    struct Gap {
        size_t after;  // datagrams sent before the pause
        unsigned ms;
    };
    std::vector<Gap> gaps;
    unsigned descriptionHz = 0;  // stream descriptions per second besides the data
    uint16_t sessId = 1;
};

struct Stats {
    uint64_t datagrams = 0;  // data datagrams sent (duplicates included)
    uint64_t dropped = 0;    // data datagrams left out on purpose
    uint64_t descriptions = 0;
    uint64_t payloadBytes = 0;
};

class Sender {
   public:
    explicit Sender(Options options);
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    // Opens the socket; false (and a message on stderr) when it cannot.
    bool open();
    // Sends the stream once, paced; returns early when stop() is called.
    Stats send(const std::vector<uint8_t>& ts);
    // Sends only descriptions at descriptionHz (at least 1) until stop().
    Stats send_descriptions_only();
    // Sends one datagram as it is.
    bool send_raw(const std::vector<uint8_t>& datagram);
    void stop() { stop_ = true; }

   private:
    bool emit(const std::vector<uint8_t>& d);
    Options o_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
};

}  // namespace ts_sender
