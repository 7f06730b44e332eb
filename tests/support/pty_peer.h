// A pseudo-terminal whose slave is linked at a board path (a serial port of
// the controller); the test plays the peer on the master side.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_board_root.h"

class PtyPeer {
   public:
    PtyPeer(const TempBoardRoot& root, const std::string& devPath)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        root.write(devPath, "");
        unlink(root.at(devPath).c_str());
        if (symlink(ptsname(master_), root.at(devPath).c_str()) != 0) return;
        // Hold the slave open so that the master never sees a hang-up when
        // the controller closes its end.
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        struct termios t;
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
    ~PtyPeer()
    {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    int master() const { return master_; }

    void write_bytes(const std::vector<uint8_t>& b)
    {
        size_t done = 0;
        while (done < b.size()) {
            ssize_t n = ::write(master_, b.data() + done, b.size() - done);
            if (n <= 0) break;
            done += (size_t)n;
        }
    }

    // Bytes that arrive until waitMs pass without any.
    std::vector<uint8_t> read_all(int waitMs = 300)
    {
        std::vector<uint8_t> got;
        for (;;) {
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, waitMs) <= 0) break;
            uint8_t buf[256];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    // Everything the controller has written so far. A pseudo-terminal hands
    // written bytes on to the master later, from a kernel worker that a
    // loaded machine may run long after the write returned, so waiting for
    // quiet can stop too early. A marker written through the slave queues
    // behind the controller's bytes; reading up to it gets them all. Empty
    // with ok false when the marker does not come back within timeoutMs.
    std::vector<uint8_t> read_written(int timeoutMs = 10000, bool* ok = nullptr)
    {
        static const uint8_t kMark[] = {0x7D, 0x7D, 0x7D, 0x7D, 0xA5, 0x5A, 0x7D, 0x7D};
        const size_t n = sizeof kMark;
        if (ok != nullptr) *ok = false;
        if (::write(slave_, kMark, n) != static_cast<ssize_t>(n)) return {};
        std::vector<uint8_t> got;
        for (;;) {
            if (got.size() >= n && std::equal(got.end() - n, got.end(), kMark)) {
                got.resize(got.size() - n);
                if (ok != nullptr) *ok = true;
                return got;
            }
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) return {};
            uint8_t buf[256];
            ssize_t r = read(master_, buf, sizeof buf);
            if (r <= 0) return {};
            got.insert(got.end(), buf, buf + r);
        }
    }

    // The line speed the controller set, as seen from the master side.
    speed_t speed() const
    {
        struct termios t;
        if (tcgetattr(master_, &t) != 0) return 0;
        return cfgetospeed(&t);
    }

   private:
    int master_ = -1;
    int slave_ = -1;
};
