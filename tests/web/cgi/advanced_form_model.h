// A full advanced settings form (every field a distinct value) and the two
// records advancedset must send for it, built by offset.
#pragma once

#include <string>

#include "tests/web/cgi/cgi_support.h"

inline std::string full_advanced_form()
{
    return "classoverdelay=11&extendclassoverdelay=12&extpwrdelay=300&elelockdelay=7&vx62lcddelay=70000"
           "&mic_limit=13&mic_unlock_delay=14&autochnswitchdelay=15&dftchnnl=3&icpoweroffdelay=9&prj_ctrl=enable"
           "&leddisable=on&delayedvoicereminderdis=on&forceBrdVolAdj=on&extpwr=on&forceprjonflag=on&recsupport=on"
           "&audswitchflag=on&offlinepanelondis=on&vx61scncrtl=on&prjalarmdis=on&langdis=on&chargestubflag=on"
           "&micalarmDis=on&elecclockdis=on&scrnLinkPrjDis=on&sysLogEnable=on&telnetDisable=on&wirelessMicUseDsp=on"
           "&wirelessMicDisWiredMic=on&wireless5gMic=on&qm74PwrOffMicDis=on&autoChnSwitch=on&sameDispSwitch=on"
           "&chnlAsyncSwitchSend=on&pwrOffRfDis=on&mic_num=1&panelbeepflag=on&userfeedbackflag=on&lcd_dev=2"
           "&link_pwr_type=1&elelocklevel=1&igmpversion=1&amp_type=1&input1_type=8&input2_type=9&input3_type=4"
           "&output1_type=4&output2_type=3&prjout_type=10&lcdout_type=5&prj2ctrl_type=2&ext_com_type=3"
           "&usb_com_type=5&syslocktime=20&syslocktimepwron=21&phonenumber=%E7%94%B5%E8%AF%9D123&ioeventen=on"
           "&eventlocktime=600&link_cnt_type=2&ioeventlowen=on&eventlowlocktime=5&link_low_cnt_type=1"
           "&extPwrApiType=2&screenPwrApiType=4"
           "&rf_link={\"ifconfig\":{\"3\":\"0000020300000000\",\"16\":\"1101000000000001\"}}";
}

inline std::string full_advanced_record()
{
    Image a(256);
    a.u8(0, 0x2C).u8(1, 0x01);  // extPwrDelay 300
    a.u8(2, 7);                 // eleLockDelay
    a.u8(4, 0x70).u8(5, 0x11);  // vx62lcdDelay: the low 16 bits of 70000
    a.u8(6, 1).u8(7, 1);        // clockLinkSys, expPwrLinkBrd
    a.u8(12 + 3, 2).u8(28 + 3, 3);
    a.u8(44, 3).u8(45, 1).u8(46, 9);  // lcdSrc, vx62PrjCtrl, icPowerOffDelay
    a.u8(48, 1).u8(49, 3).u8(50, 1).u8(51, 1).u8(52, 1).u8(53, 1).u8(54, 1);
    a.u8(55, 8).u8(56, 0).u8(57, 4).u8(58, 4).u8(59, 3).u8(60, 10).u8(61, 5);  // input2 9 is no choice
    a.u8(62, 1).u8(63, 1).u8(64, 2).u8(65, 3).u8(66, 5).u8(67, 1).u8(68, 20);
    a.bytes(69,
            "\xB5\xE7\xBB\xB0"
            "123");
    a.u8(87, 1).u8(88, 2).u8(89, 1);
    a.u8(92, 0).u8(93, 1).u8(94, 1);  // micDisDspF 0: the DSP box is checked
    a.u8(95, 1).u8(96, 2).u8(97, 0x58).u8(98, 0x02);
    a.u8(99, 1).u8(100, 1).u8(101, 5);
    for (size_t at = 121; at <= 127; ++at) a.u8(at, 1);
    a.u8(128, 11).u8(129, 13).u8(130, 12).u8(131, 1).u8(132, 1).u8(133, 1).u8(134, 15);
    a.u8(135, 1).u8(136, 1).u8(137, 21).u8(138, 14).u8(139, 1).u8(140, 1).u8(141, 1);
    return a.str();
}

inline std::string full_advanced_rf_record()
{
    // Channel 16's bits lie above the advanced record's 16-bit copies of the
    // masks, which the controller keeps from this record.
    return Image(104)
        .u32(0, 1u << 16)   // open link
        .u8(8 + 3, 2)       // open delay
        .u32(40, 1u << 16)  // close link
        .u8(48 + 3, 3)      // close delay
        .u32(80, 1u << 16)  // display off
        .str();
}
