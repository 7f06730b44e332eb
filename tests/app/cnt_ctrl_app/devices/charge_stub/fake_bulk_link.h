// A USB link played by the test: reads come from a script (a packet or an
// error code each), every write is recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/usb_link/usb_link.h"

// One scripted read result. A nonzero error wins over bytes, and an entry with neither reads as 0
// bytes.
struct FakeXfer {
    std::vector<uint8_t> bytes;
    int error = 0;  // a USB_LINK_ERR_* code, or 0 for bytes
};

class FakeBulkLink : public UsbBulkLink {
   public:
    bool present() override { return plugged; }
    int open() override
    {
        // Opening fails while unplugged, and opens counts the successful ones only.
        if (!plugged) return -1;
        opens++;
        open_ = true;
        return 0;
    }
    bool is_open() const override { return open_; }
    void close() override { open_ = false; }
    int read(uint8_t* buf, int cap, unsigned) override
    {
        std::lock_guard<std::mutex> lk(mu);
        // An empty script answers as a time-out at once, without waiting.
        if (reads.empty()) return USB_LINK_ERR_TIMEOUT;
        FakeXfer x = reads.front();
        reads.pop_front();
        if (x.error != 0) return x.error;
        // A packet longer than cap is cut and its rest is lost, as the entry has already left the
        // script: 64 bytes read with a cap of 16 return 16.
        int n = static_cast<int>(x.bytes.size()) < cap ? static_cast<int>(x.bytes.size()) : cap;
        for (int i = 0; i < n; i++) buf[i] = x.bytes[i];
        return n;
    }
    int write(const uint8_t* buf, int len, unsigned) override
    {
        std::lock_guard<std::mutex> lk(mu);
        if (writeError != 0) return writeError;
        writes.emplace_back(buf, buf + len);
        return len;
    }
    const char* error_name(int code) const override { return code == USB_LINK_ERR_TIMEOUT ? "TIMEOUT" : "ERROR"; }

    // Held by read() and write() while they use reads, writes and writeError; plugged, opens and
    // open_ are used without it.
    std::mutex mu;
    bool plugged = true;
    int opens = 0;
    int writeError = 0;
    std::deque<FakeXfer> reads;
    std::vector<std::vector<uint8_t>> writes;

   private:
    bool open_ = false;
};
