// Answers of the CGI programs compared with golden files under
// tests/web/cgi/golden; CC_UPDATE_GOLDEN=1 rewrites them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/source_files.h"

// Compares a program's output byte for byte with a stored file, found under CC_SOURCE_DIR or, when
// that is unset, the current folder.
inline std::string golden_path(const std::string& name)
{
    const char* src = std::getenv("CC_SOURCE_DIR");
    return std::string(src != nullptr ? src : ".") + "/tests/web/cgi/golden/" + name;
}

inline void expect_golden(const std::string& out, const std::string& name)
{
    // The temporary stream closes at the end of this statement, so the read below sees the whole
    // new text.
    if (golden_update_requested()) std::ofstream(golden_path(name), std::ios::binary) << out;
    std::ifstream in(golden_path(name), std::ios::binary);
    ASSERT_TRUE(in.good()) << golden_path(name);
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(out, want.str()) << name;
}
