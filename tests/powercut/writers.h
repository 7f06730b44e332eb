// The settings writers the power-cut tests drive: each writes one of two
// images of its files through the program's own code, and loads them back
// through the program's own loader.
#pragma once

#include <string>
#include <vector>

namespace powercut {

struct Writer {
    const char* name;
    std::vector<const char*> paths;  // board paths the write replaces
    // Writes image i (0 or 1) through the real writer.
    void (*write)(int i);
    // Runs the loader on the files as they are and returns what it took in
    // (the record's bytes as the program holds them). Empty: no loader.
    std::string (*load)();
    // Which image the bytes of a file are (0, 1, or -1 for neither), for
    // writers whose images differ at each write. nullptr: byte comparison.
    int (*classify)(const std::string& bytes) = nullptr;
};

// Every writer, in a fixed order.
const std::vector<Writer>& writers();
// The writer of that name, or nullptr.
const Writer* find_writer(const std::string& name);

}  // namespace powercut
