// A board root for the event log: the shipped zlog configuration and
// /opt/log; the log is closed again after each test.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/text_lines.h"

class SysLogFixture : public ::testing::Test {
   protected:
    static constexpr const char* kConf = "/opt/smp86xx/usr/etc/zlog.conf";
    static constexpr const char* kLog = "/opt/log/tarvo.log";

    void TearDown() override
    {
        zlog_fini();
        g_zlogP.store(nullptr);
    }

    static std::string shipped_conf()
    {
        const char* src = getenv("CC_SOURCE_DIR");
        std::ifstream in(std::string(src != nullptr ? src : ".") + "/config/zlog.conf");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Lays out the board as start-up leaves it and opens the log.
    void open_log(const std::string& conf = shipped_conf())
    {
        ASSERT_FALSE(conf.empty());
        root_.write(kConf, conf);
        ASSERT_EQ(board_mkdirs("/opt/log"), 0);
        InitSystemLog();
        ASSERT_NE(g_zlogP.load(), nullptr);
    }

    // The text of a record in the shipped layout
    // "2024-01-31 12:00:00.123 INFO   <text>"; false for another shape.
    static bool record_text(const std::string& line, std::string* text)
    {
        static const std::string mask = "9999-99-99 99:99:99.999 INFO   ";
        if (line.size() < mask.size()) return false;
        for (size_t i = 0; i < mask.size(); ++i) {
            bool ok = mask[i] == '9' ? isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == mask[i];
            if (!ok) return false;
        }
        *text = line.substr(mask.size());
        return true;
    }

    static std::vector<std::string> lines(const std::string& text) { return split_lines(text); }

    TempBoardRoot root_;
};
