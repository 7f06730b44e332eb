// A file of its own for a download from outside: made with mkstemp (mode
// 0600) in /tmp/upgrade, a folder only the controller can write, and removed
// with the object. Nothing else writes it, so the bytes checked in it are the
// bytes used.
#pragma once

#include <string>

constexpr const char* UPGRADE_WORK_DIR = "/tmp/upgrade";

class PrivateFile {
   public:
    PrivateFile() = default;
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;
    ~PrivateFile() { reset(); }
    // Makes /tmp/upgrade/<stem>.XXXXXX open for reading and writing; false
    // after an error line.
    bool create(const char* stem);
    // Closes and removes the file.
    void reset();
    int fd() const { return fd_; }
    // The board path (as the board names it) and the host path.
    const std::string& board() const { return board_; }
    std::string host() const;

   private:
    int fd_ = -1;
    std::string board_;
};
