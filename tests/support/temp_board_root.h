// A temporary board root for one test: sets BOARD_ROOT and removes the tree after.
#pragma once

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <string>

class TempBoardRoot {
   public:
    TempBoardRoot()
    {
        char tmpl[] = "/tmp/cc-board-XXXXXX";
        char* dir = mkdtemp(tmpl);
        path_ = dir != nullptr ? dir : "";
        setenv("BOARD_ROOT", path_.c_str(), 1);
    }
    ~TempBoardRoot()
    {
        if (!path_.empty()) {
            std::string cmd = "rm -rf '" + path_ + "'";
            if (system(cmd.c_str()) != 0) {
            }
        }
    }
    TempBoardRoot(const TempBoardRoot&) = delete;
    TempBoardRoot& operator=(const TempBoardRoot&) = delete;

    const std::string& path() const { return path_; }
    std::string at(const std::string& abs) const { return path_ + abs; }

    // Writes a file at a board path, creating its folders.
    void write(const std::string& abs, const std::string& bytes, mode_t mode = 0644) const
    {
        std::string full = at(abs);
        for (size_t i = path_.size() + 1; i < full.size(); ++i) {
            if (full[i] == '/') mkdir(full.substr(0, i).c_str(), 0755);
        }
        std::ofstream(full, std::ios::binary | std::ios::trunc) << bytes;
        chmod(full.c_str(), mode);
    }

    std::string read(const std::string& abs) const
    {
        std::ifstream in(at(abs), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

   private:
    std::string path_;
};
