// A board root with a zlog configuration in it; zlog is finished after each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/sys/sys.h"
#include "platform/zlog/zlog.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/text_lines.h"

// Gives every test its own board root, as GoogleTest builds a new fixture object per test.
class ZlogFixture : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_EQ(board_mkdirs("/opt/log"), 0); }
    void TearDown() override { zlog_fini(); }

    // Replaces the configuration file and loads it. It does not finish an active logger first;
    // that is up to the test.
    int init(const std::string& conf)
    {
        root_.write("/etc/zlog.conf", conf);
        return zlog_init(root_.at("/etc/zlog.conf").c_str());
    }
    bool exists(const std::string& abs) const
    {
        // Log paths are board paths, so they are mapped into the temporary root before stat.
        struct stat st;
        return stat(root_.at(abs).c_str(), &st) == 0;
    }
    static std::vector<std::string> lines(const std::string& text) { return split_lines(text); }

    TempBoardRoot root_;
};
