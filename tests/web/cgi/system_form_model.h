// The full system settings form of the tests and a model of the four records
// systemset must send for it, built by offset from the record layouts.
#pragma once

#include <string>
#include <vector>

#include "tests/web/cgi/cgi_support.h"

// Every field of the page; names, selects and commands chosen so that each
// lands on bytes of its own.
inline std::string full_system_form()
{
    const std::string prj1Ch3(130, '2');  // more than 126 digits: 63 bytes kept
    return "name=%E6%95%99%E5%AE%A4101&desc=East+wing&sys_enabled=enable&sys_pwr_opt=2"
           "&auto_broadcast=enable&line1_att=9&line2_att=5&prj_link_act=on&mic_link_act=on"
           "&dev=6&bdelay=300&video_dev=3&audio_amp=2&mic_amp=1&audio_vol=40&audio_bass=7"
           "&audio_treble=8&mic_treble=9&mic_bass=10&mic_vol=30&brd_vol=50&mic_keep=on"
           "&prj1_scr_time=20&prj1_off_delay=60&prj1_type=EPSON&prj1_check_bit=1&prj1_data_bit=3"
           "&prj1_stop_bit=2&prj1_baund_rate=11&prj1_open_cmd=0A1b&prj1_close_cmd=ABC&prj1_ch1_cmd=AB0"
           "&prj1_ch2_cmd=12+34&prj1_ch3_cmd=" +
           prj1Ch3 +
           "&prj1_ch4_cmd=&prj1_pc_chann=1&prj1_ext1_chann=2&prj1_ext2_chann=3&prj1_brd_chann=4"
           "&video_brt=on&mic1_pwr=on&hdmi_edid=on"
           "&prj2_scr_time=5&prj2_off_delay=6&prj2_type=NEC&prj2_check_bit=3&prj2_data_bit=2"
           "&prj2_stop_bit=1&prj2_baund_rate=12&prj2_open_cmd=FF&prj2_close_cmd=EE&prj2_ch1_cmd=01"
           "&prj2_ch2_cmd=02&prj2_ch3_cmd=03&prj2_ch4_cmd=04&prj2_pc_chann=3&prj2_ext1_chann=0"
           "&prj2_ext2_chann=1&prj2_brd_chann=2"
           "&huaweiscr_isPwr=on&huaweiscr1_isCtrl=on&huaweiscr1_ipaddr=192.168.1.10"
           "&huaweiscr2_ipaddr=bogus&huaweiscr_username=admin&huaweiscr_password=s3cret";
}

// Projector 1 of the full form (464 bytes).
inline std::string full_form_projector1()
{
    return Image(464)
        .u32(0, 20)
        .u32(4, 60)
        .bytes(8, "EPSON")
        .u8(72, 1)   // check bit
        .u8(73, 2)   // stop bit
        .u8(74, 3)   // data bit
        .u8(75, 11)  // baud rate
        .slot(76, {0x0A, 0x1B})
        .slot(140, {0xAB, 0x0C})
        .slot(204, {0xAB})
        .slot(268, {0x12, 0x03, 0x04})
        .slot(332, std::vector<uint8_t>(63, 0x22))
        .u8(460, 1)
        .u8(461, 2)
        .u8(462, 3)
        .u8(463, 0)  // 4 is not one of four choices
        .str();
}

// Projector 2 of the full form.
inline std::string full_form_projector2()
{
    return Image(464)
        .u32(0, 5)
        .u32(4, 6)
        .bytes(8, "NEC")
        .u8(72, 0)  // 3 is not one of three choices
        .u8(73, 1)
        .u8(74, 2)
        .u8(75, 0)  // 12 is not one of twelve
        .slot(76, {0xFF})
        .slot(140, {0xEE})
        .slot(204, {0x01})
        .slot(268, {0x02})
        .slot(332, {0x03})
        .slot(396, {0x04})
        .u8(460, 3)
        .u8(461, 0)
        .u8(462, 1)
        .u8(463, 2)
        .str();
}

// The main settings of the full form (480 bytes).
inline std::string full_form_main()
{
    return Image(480)
        .bytes(0,
               "\xBD\xCC\xCA\xD2"
               "101")  // the name in GB2312
        .bytes(32, "East wing")
        .u8(128, 0x21)                    // enabled, power option 2
        .u8(129, 0x01 | 1 << 2 | 5 << 5)  // automatic broadcast; line 1 att. 9 -> 1; line 2 att. 5
        .u8(130, 0x10 | 0x40)             // projector and microphone link actions
        .u8(131, 6)
        .u32(132, 300)
        .u32(136, 20)
        .u32(140, 60)
        .bytes(144, "EPSON")
        .u8(208, 1)
        .u8(209, 2)
        .u8(210, 3)
        .u8(211, 11)
        .slot(212, {0x0A, 0x1B})
        .slot(276, {0xAB, 0x0C})
        .slot(340, {0x12, 0x03, 0x04})  // cmd_video: channel 2
        .slot(404, {0xAB})              // cmd_vga: channel 1
        .u8(468, 40)
        .u8(469, 255)  // microphone volume kept
        .u8(470, 3)
        .u8(471, 0)
        .u8(472, 2)
        .u8(473, 7)
        .u8(474, 8)
        .u8(475, 1)
        .u8(476, 10)
        .u8(477, 9)
        .u8(478, 50)
        .u8(479, 0x01 | 0x02 | 0x08 | 0x80)  // HDMI audio unchecked, video_brt, mic1_pwr, hdmi_edid
        .str();
}

// The screens record of the full form (84 bytes).
inline std::string full_form_screens()
{
    return Image(84)
        .bytes(0, "admin")
        .bytes(32, "s3cret")
        .u8(64, 1)
        .u8(65, 1)
        .u8(68, 1)
        .u8(69, 1)
        .u32(72, 0xC0A8010A)
        .u8(76, 2)
        .u8(77, 0)
        .u32(80, 0xFFFFFFFF)
        .str();
}

// The four datagrams in the order systemset sends them.
inline std::vector<std::string> full_form_datagrams()
{
    return {std::string(1, '\x0B') + full_form_projector1(), std::string(1, '\x03') + full_form_projector2(),
            std::string(1, '\x00') + full_form_main(), std::string(1, '\x09') + full_form_screens()};
}
