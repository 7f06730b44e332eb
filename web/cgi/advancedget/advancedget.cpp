// advancedget: prints the stored advanced settings and the RF-link JSON text;
// an RF-link file of the older 14-channel layout is first migrated into the
// 30-channel file.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/charset.h"
#include "web/cgi/common/key_list.h"

namespace {

// The RF-link text: at most 900 bytes.
constexpr size_t kRfTextMax = 900;
// The older text, channels 2..15 only.
constexpr size_t kOldRfTextLen = 343;

// {"ifconfig":{"2":"<word>","3":"<word>",...,"<last>":"<word>",}}
std::string rf_link_text(int last, char digit)
{
    // The comma after the last word is part of the layout. Up to channel 15 the text has 13 + 8*23
    // + 6*24 + 2 = 343 bytes, which is kOldRfTextLen; up to channel 31 it has 727, which fits in
    // kRfTextMax.
    std::string t = "{\"ifconfig\":{";
    for (int c = 2; c <= last; ++c) t += "\"" + std::to_string(c) + "\":\"" + std::string(16, digit) + "\",";
    return t + "}}";
}

// The older file's text in its fixed layout, every word 16 hexadecimal digits.
bool is_old_rf_layout(const char* text, size_t len)
{
    // 'X' can serve as the placeholder because it occurs nowhere in the fixed part of the layout.
    // The pattern is built once and its length is checked first, so the loop cannot run past
    // either text.
    static const std::string pattern = rf_link_text(15, 'X');
    if (len != pattern.size()) return false;
    for (size_t i = 0; i < len; ++i) {
        const bool ok =
            pattern[i] == 'X' ? std::isxdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == pattern[i];
        if (!ok) return false;
    }
    return true;
}

// Stands in for a settings record that cannot be read. Fields not named here stay 0, and
// normalise_adv still runs over the result.
void default_adv(cnt_sys_adv_cfg* cfg)
{
    std::memset(cfg, 0, sizeof *cfg);
    cfg->extPwrDelay = 120;
    cfg->vx62lcdDelay = 60;
    cfg->eleLockDelay = 5;
    cfg->lcdSrc = 1;
    cfg->icPowerOffDelay = 5;
    cfg->input2Type = 1;
    cfg->input3Type = 2;
    cfg->prjDispType = 0;
    cfg->lcdDispType = 6;
    cfg->autoChnSwitchDelay = 10;
    cfg->sysLogEnable = 1;
}

// Brings a stored record into the form the page expects. The three flags become strictly 0 or 1,
// so a sysLogEnable of 255 turns into 0, and a zero in the delays and lcdSrc is taken as "not
// set".
void normalise_adv(cnt_sys_adv_cfg* cfg)
{
    if (cfg->scrnLinkPrjDis != 1) cfg->scrnLinkPrjDis = 0;
    if (cfg->sysLogEnable != 1) cfg->sysLogEnable = 0;
    if (cfg->telnetDisable != 1) cfg->telnetDisable = 0;
    if (cfg->extPwrDelay == 0) cfg->extPwrDelay = 120;
    if (cfg->lcdSrc == 0) cfg->lcdSrc = 1;
    if (cfg->icPowerOffDelay == 0) cfg->icPowerOffDelay = 5;
    // Zero is a valid type by itself, so the defaults apply only when both fields of the pair are
    // zero; prjDispType 1 with lcdDispType 0 is kept.
    if (cfg->prjDispType == 0 && cfg->lcdDispType == 0) cfg->lcdDispType = 6;
    if (cfg->input1Type == 0 && cfg->input2Type == 0) {
        cfg->input2Type = 1;
        cfg->input3Type = 2;
    }
}

// The RF-link text into text (zero-filled, kRfTextMax bytes): the 30-channel
// file, else the migrated older file, else the default. CGI_SUCCESS or
// CGI_READ_FILE_FAILED.
int load_rf_text(char* text)
{
    size_t len = 0;
    int rc = cgi_read_text_file(REC_PATH_RF32_LINK_JSON, text, kRfTextMax, &len);
    // Only a file that cannot be opened leads to the fallbacks. A successful read ends here, and
    // so does any other failure, which the caller reports.
    if (rc != CGI_OPEN_FILE_FAILED) return rc;

    // The default is put in place first, so the early returns below already have a complete
    // answer, and the migration only has to overlay its beginning.
    const std::string dft = rf_link_text(31, '0');
    std::memcpy(text, dft.data(), dft.size());
    char old[kRfTextMax] = {};
    rc = cgi_read_text_file(REC_PATH_RF_LINK_JSON, old, sizeof old, &len);
    if (rc == CGI_OPEN_FILE_FAILED) return CGI_SUCCESS;
    if (rc != CGI_SUCCESS) return rc;
    // Only a whole old file is carried over; another is left for the
    // main program and the default shown.
    if (!is_old_rf_layout(old, strnlen(old, len))) return CGI_SUCCESS;
    // Both layouts are identical up to channel 15, so the 340 copied bytes replace channels 2 to
    // 15 and the default's own comma and channels 16 to 31 follow on directly.
    std::memcpy(text, old, kOldRfTextLen - 3);  // without ",}}"
    cgi_write_file(REC_PATH_RF32_LINK_JSON, text, kRfTextMax);
    return CGI_SUCCESS;
}

void print_values(const cnt_sys_adv_cfg& cfg)
{
    // The first pair is printed by hand because the opening text from cgiMain already ends with a
    // comma.
    std::fprintf(cgiOut, "\"classoverdelay\":\"%u\"", static_cast<unsigned>(cfg.classOverDelay));
    cgi_print_key_num("extendclassoverdelay", cfg.extendClassOverDelay);
    cgi_print_key_num("extpwrdelay", cfg.extPwrDelay);
    cgi_print_key_num("elelockdelay", cfg.eleLockDelay);
    cgi_print_key_num("vx62lcddelay", cfg.vx62lcdDelay);
    cgi_print_key_num("mic_limit", cfg.micLimitVal);
    cgi_print_key_num("mic_unlock_delay", cfg.micLockDelay);
    cgi_print_key_num("autochnswitchdelay", cfg.autoChnSwitchDelay);
    cgi_print_key_num("icpoweroffdelay", cfg.icPowerOffDelay);
    cgi_print_key_num("dftchnnl", cfg.dftPgmChn);
    cgi_print_key("prj_ctrl", int2enable(cfg.vx62PrjCtrl));
    const struct {
        const char* key;
        uint8_t value;
    } types[] = {
        {"link_pwr_type", cfg.linkPwrType},   {"elelocklevel", cfg.elelockLevel},
        {"igmpversion", cfg.igmpVer},         {"amp_type", cfg.ampType},
        {"input1_type", cfg.input1Type},      {"input2_type", cfg.input2Type},
        {"input3_type", cfg.input3Type},      {"output1_type", cfg.output1Type},
        {"output2_type", cfg.output2Type},    {"prjout_type", cfg.prjDispType},
        {"lcdout_type", cfg.lcdDispType},     {"prj2ctrl_type", cfg.prj2CtrlIntfType},
        {"ext_com_type", cfg.extComCtrlType}, {"usb_com_type", cfg.usb2SerialCtrlType},
    };
    for (const auto& t : types) cgi_print_key_num(t.key, t.value);
    // The array is one byte longer than the size passed to g2u, which leaves a zero after a number
    // that fills the whole field.
    char phone[sizeof cfg.phone + 1] = {};
    g2u(cfg.phone, sizeof cfg.phone, phone, sizeof cfg.phone);
    cgi_print_key("phonenumber", phone, sizeof cfg.phone);
    cgi_print_key_num("syslocktime", cfg.pwrOffLockTime);
    cgi_print_key_num("syslocktimepwron", cfg.pwrOnLockTime);
    // The record counts from 1 and the page from 0, so a stored 2 is printed as 1. cgiMain raises
    // a zero to 1 beforehand; without that, -1 would be printed.
    cgi_print_key_num("mic_num", cfg.micNum - 1);
}

// Any nonzero value counts as on. wirelessMicUseDsp is the exception: the record holds the
// opposite sense, so it is on when micDisDspF is 0.
void print_flags(const cnt_sys_adv_cfg& cfg)
{
    const struct {
        const char* key;
        bool on;
    } flags[] = {
        {"leddisable", cfg.clockLinkSys != 0},
        {"delayedvoicereminderdis", cfg.delayedVoiceReminderDis != 0},
        {"forceBrdVolAdj", cfg.forceBrdVolAdj != 0},
        {"extpwr", cfg.expPwrLinkBrd != 0},
        {"forceprjonflag", cfg.brdForcePrjOnEnFlag != 0},
        {"recsupport", cfg.recSupport != 0},
        {"audswitchflag", cfg.audSwitchEnFlag != 0},
        {"offlinepanelondis", cfg.offlinePanelPowerOnDis != 0},
        {"vx61scncrtl", cfg.vx61RfCtrl != 0},
        {"prjalarmdis", cfg.prjAlarmDis != 0},
        {"elecclockdis", cfg.elecClockDisFlag != 0},
        {"scrnLinkPrjDis", cfg.scrnLinkPrjDis != 0},
        {"sysLogEnable", cfg.sysLogEnable != 0},
        {"telnetDisable", cfg.telnetDisable != 0},
        {"langdis", cfg.langDis != 0},
        {"chargestubflag", cfg.chargeStubFlag != 0},
        {"panelbeepflag", cfg.panelBeepEnFlag != 0},
        {"userfeedbackflag", cfg.userFeedbackEnFlag != 0},
        {"micalarmDis", cfg.micAlarmDisFlag != 0},
        {"wirelessMicUseDsp", cfg.micDisDspF == 0},
        {"wirelessMicDisWiredMic", cfg.wirelessMicDisWiredMicF != 0},
        {"wireless5gMic", cfg.wireless5gMicEnFlag != 0},
        {"qm74PwrOffMicDis", cfg.qm74PwrOffMicDis != 0},
        {"autoChnSwitch", cfg.autoChnSwitchF != 0},
        {"sameDispSwitch", cfg.sameDispSwitchF != 0},
        {"chnlAsyncSwitchSend", cfg.chnlAsyncSwitchSendF != 0},
        {"pwrOffRfDis", cfg.rfDisAfterPwrOffF != 0},
    };
    for (const auto& f : flags) cgi_print_key_flag(f.key, f.on);
}

void print_events(cnt_sys_adv_cfg* cfg)
{
    // Values outside 1 to 3 fall back to 1 so that the printed index stays within 0 to 2: a stored
    // 3 gives 2, a stored 7 gives 0. The correction is made in the caller's copy, not in the file.
    if (cfg->lcdSrc == 0 || cfg->lcdSrc > 3) cfg->lcdSrc = 1;
    cgi_print_key_num("lcd_dev", cfg->lcdSrc - 1);
    cgi_print_key_flag("ioeventen", cfg->ioHighEventEnFlag != 0);
    cgi_print_key_flag("ioeventlowen", cfg->ioLowEventEnFlag != 0);
    cgi_print_key_num("eventlocktime", cfg->ioHighDetectTime);
    cgi_print_key_num("link_cnt_type", cfg->ioHighLinkCntAct);
    cgi_print_key_num("eventlowlocktime", cfg->ioLowDetectTime);
    cgi_print_key_num("link_low_cnt_type", cfg->ioLowLinkCntAct);
}

}  // namespace

// The RF-link text is loaded before any output is printed, so a failure there can be answered with
// an error reply alone instead of breaking off a half-printed success.
int cgiMain()
{
    cnt_sys_adv_cfg cfg;
    if (cgi_read_file(REC_PATH_SYS_ADV, &cfg, sizeof cfg) != CGI_SUCCESS) default_adv(&cfg);
    normalise_adv(&cfg);

    char text[kRfTextMax];
    const int rc = load_rf_text(text);
    if (rc != CGI_SUCCESS) {
        cgi_response_print(static_cast<cgi_result_t>(rc), nullptr);
        return rc;
    }
    // normalise_adv only replaces zero, so stored values from 1 to 4 are raised here.
    if (cfg.icPowerOffDelay < 5) cfg.icPowerOffDelay = 5;
    if (cfg.micNum == 0) cfg.micNum = 1;

    cgiHeaderContentType("text/plain");
    std::fputs("{ \"success\" : \"true\", ", cgiOut);
    print_values(cfg);
    print_flags(cfg);
    print_events(&cfg);
    std::fputs(",\"rflink\" :", cgiOut);
    // The text goes out unquoted because it is itself the object under "rflink". The bounded
    // length covers a text that fills the array without a terminating zero.
    std::fwrite(text, 1, strnlen(text, kRfTextMax), cgiOut);
    std::fputs("}", cgiOut);
    return 0;
}
