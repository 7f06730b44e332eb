// Files of the source tree that tests compare against (golden files, shipped
// configuration), found through CC_SOURCE_DIR.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// The whole file at rel (relative to the top of the tree); empty when missing.
inline std::string source_file(const std::string& rel)
{
    const char* top = getenv("CC_SOURCE_DIR");
    std::ifstream in(std::string(top != nullptr ? top : ".") + "/" + rel, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// True when the golden files are to be rewritten from what the tests produce
// (CC_UPDATE_GOLDEN set, e.g. CC_UPDATE_GOLDEN=1 ctest -R NAME).
inline bool golden_update_requested()
{
    return getenv("CC_UPDATE_GOLDEN") != nullptr;
}

// A golden text file without its comment lines ('#' first) and with every
// line ending in "\n".
inline std::string golden_text(const std::string& rel)
{
    std::string text = source_file(rel), out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line[0] != '#') out += line + "\n";
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
}
