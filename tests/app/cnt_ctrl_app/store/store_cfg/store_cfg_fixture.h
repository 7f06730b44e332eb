// A fresh board root with a known device id for the settings store tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "tests/support/temp_board_root.h"

void load_device_id();  // store start-up step (device_id.cpp)

// Board type the store sees in these tests (fake_board_type.cpp).

constexpr const char* kDevId = "2812345678";

template <typename T>
std::string bytes_of(const T& v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

template <typename T>
T record_from(const std::string& bytes)
{
    T v;
    std::memset(&v, 0, sizeof v);
    std::memcpy(&v, bytes.data(), bytes.size() < sizeof v ? bytes.size() : sizeof v);
    return v;
}

inline std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

inline uint32_t sum_of(const std::string& bytes)
{
    uint32_t s = 0;
    for (unsigned char c : bytes) s += c;
    return s;
}

// A main record with its name and description filled with one character.
inline central_ctrl_cfg record_with(char fill)
{
    central_ctrl_cfg c;
    std::memset(&c, 0, sizeof c);
    std::memset(c.name, fill, sizeof c.name - 1);
    std::memset(c.desc, fill, sizeof c.desc - 1);
    c.system_cfg = 1;
    return c;
}

// The devcfg image of a 480-byte record.
inline std::string devcfg_image(const std::string& rec)
{
    return rec + le32(sum_of(rec));
}

class StoreCfgTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        root_.write("/opt/smp86xx/devid", kDevId);
        load_device_id();
        CntSetBoardVersion(0);
    }

    TempBoardRoot root_;
};
