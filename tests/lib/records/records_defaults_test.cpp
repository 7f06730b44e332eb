// Golden images of the main program's default records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/records/record_file.h"
#include "lib/records/records_defaults.h"

namespace {

template <typename T>
std::vector<uint8_t> bytes_of(const T& v)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    return std::vector<uint8_t>(p, p + sizeof v);
}

}  // namespace

TEST(RecordDefaults, AdvancedSettingsImage)
{
    std::vector<uint8_t> expect(256, 0);
    auto put16 = [&](size_t off, unsigned v) {
        expect[off] = static_cast<uint8_t>(v & 0xFF);
        expect[off + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(0, 120);     // extPwrDelay
    put16(2, 5);       // eleLockDelay
    put16(4, 60);      // vx62lcdDelay
    expect[44] = 1;    // lcdSrc
    put16(46, 5);      // icPowerOffDelay
    expect[56] = 1;    // input2Type
    expect[57] = 2;    // input3Type
    expect[61] = 6;    // lcdDispType
    expect[66] = 3;    // usb2SerialCtrlType
    expect[88] = 1;    // micNum
    expect[92] = 1;    // micDisDspF
    put16(119, 300);   // faceAiTimeoutVal
    expect[126] = 1;   // wirelessMicDisWiredMicF
    expect[134] = 10;  // autoChnSwitchDelay
    expect[139] = 1;   // sysLogEnable

    cnt_sys_adv_cfg a;
    std::memset(&a, 0xAA, sizeof a);
    records_main_dft_sys_adv_cfg(&a);
    EXPECT_EQ(bytes_of(a), expect);
}

TEST(RecordDefaults, SmallRecordImages)
{
    cnt_power_interface_cfg p;
    records_main_dft_power_interface_cfg(&p);
    EXPECT_EQ(bytes_of(p), (std::vector<uint8_t>{1, 2, 4}));

    cnt_smart_class_cfg s;
    std::memset(&s, 0xAA, sizeof s);
    records_main_dft_smart_class_cfg(&s);
    std::vector<uint8_t> se(1024, 0);
    se[1] = 1;
    se[2] = 1;
    se[5] = 1;
    EXPECT_EQ(bytes_of(s), se);

    cnt_5g_mic_cfg m;
    std::memset(&m, 0xAA, sizeof m);
    records_main_dft_5g_mic_cfg(&m);
    std::vector<uint8_t> me(55, 0);
    me[0] = 1;
    EXPECT_EQ(bytes_of(m), me);

    cnt_rec_dev_cfg r;
    std::memset(&r, 0xAA, sizeof r);
    records_main_dft_third_rec_cfg(&r);
    std::vector<uint8_t> re(1024, 0);
    re[228] = 5;
    EXPECT_EQ(bytes_of(r), re);
}

TEST(RecordDefaults, MainRecordResetAndDevcfgImage)
{
    central_ctrl_cfg c;
    std::memset(&c, 0xAA, sizeof c);
    records_main_reset_ctrl_cfg(&c, "2800000256");
    std::vector<uint8_t> expect(480, 0);
    std::memcpy(&expect[32], "2800000256", 10);
    EXPECT_EQ(bytes_of(c), expect);

    dev_cfg image;
    records_build_dev_cfg(&c, &image);
    std::vector<uint8_t> img = bytes_of(image);
    ASSERT_EQ(img.size(), 484u);
    uint32_t sum = 0;
    for (size_t i = 0; i < 480; ++i) sum += expect[i];
    EXPECT_EQ(std::vector<uint8_t>(img.begin(), img.begin() + 480), expect);
    EXPECT_EQ(std::vector<uint8_t>(img.begin() + 480, img.end()),
              (std::vector<uint8_t>{static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8),
                                    static_cast<uint8_t>(sum >> 16), static_cast<uint8_t>(sum >> 24)}));
}
