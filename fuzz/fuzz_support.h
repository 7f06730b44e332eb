// Helpers shared by the fuzz targets: a board root of their own and a reader
// that splits the input into the pieces a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Every target defines these two (libFuzzer's entry points); the replay driver
// calls them the same way.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Creates a temporary board root (under /dev/shm when it exists, so the file
// writes of the store stay in memory), points BOARD_ROOT at it and removes it
// when the process exits. Returns its path; later calls return the same one.
const std::string& fuzz_board_root();

// Writes a device id file, so the store's start-up needs no MAC address.
void fuzz_write_device_id();
// Writes bytes as the whole file at a board path, creating its folders.
void fuzz_write_file(const std::string& absPath, const uint8_t* data, size_t size);
// Removes the file at a board path, if any.
void fuzz_remove_file(const std::string& absPath);

// Moves the process into a network namespace of its own, with loopback up, so
// the target's sockets bind fixed ports and reach nobody else. Needs root;
// aborts with a line naming the target otherwise.
void fuzz_own_network(const char* target);

// Takes an input apart from the front: control bytes first, the rest as data.
class FuzzReader {
   public:
    FuzzReader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
    // The next byte, or 0 when none is left.
    uint8_t byte()
    {
        if (left_ == 0) return 0;
        --left_;
        return *p_++;
    }
    // Up to n bytes; *got tells how many.
    const uint8_t* take(size_t n, size_t* got)
    {
        if (n > left_) n = left_;
        const uint8_t* at = p_;
        p_ += n;
        left_ -= n;
        *got = n;
        return at;
    }
    const uint8_t* rest() const { return p_; }
    size_t left() const { return left_; }

   private:
    const uint8_t* p_;
    size_t left_;
};
