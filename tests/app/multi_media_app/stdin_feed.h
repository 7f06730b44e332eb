// Standard input replaced by a pipe for one test; chunks are written one at a
// time, each after the reader has taken the one before (as keys typed one
// after another arrive).
#pragma once

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

class StdinFeed {
   public:
    StdinFeed()
    {
        saved_ = dup(0);
        if (pipe(fds_) == 0) dup2(fds_[0], 0);
    }
    ~StdinFeed()
    {
        if (writer_.joinable()) writer_.join();
        if (fds_[1] >= 0) close(fds_[1]);
        dup2(saved_, 0);
        close(saved_);
        close(fds_[0]);
    }
    // Writes the chunks in the background, each once the pipe is empty
    // (keys typed before are taken); closes the pipe after them when end is
    // set (the reader then sees the end of input). A reader that stops
    // taking keys is given up on after two seconds.
    void keys(std::vector<std::string> chunks, bool end = false)
    {
        writer_ = std::thread([this, chunks, end] {
            for (const std::string& c : chunks) {
                if (!drained() || write(fds_[1], c.data(), c.size()) < 0) return;
            }
            if (end && drained()) {
                close(fds_[1]);
                fds_[1] = -1;
            }
        });
    }
    // Writes bytes at once, in the foreground.
    void now(const std::string& bytes)
    {
        if (write(fds_[1], bytes.data(), bytes.size()) < 0) return;
    }

   private:
    bool drained()
    {
        for (int i = 0; i < 10000; ++i) {
            int pending = 0;
            if (ioctl(fds_[1], FIONREAD, &pending) != 0 || pending == 0) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    int saved_ = -1;
    int fds_[2] = {-1, -1};
    std::thread writer_;
};
