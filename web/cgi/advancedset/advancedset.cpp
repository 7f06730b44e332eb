// advancedset: takes the advanced settings form and the RF-link JSON text and
// sends the advanced record and the RF-link record to the main program.
#include <cstring>

#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/charset.h"
#include "web/cgi/common/form_fields.h"
#include "web/cgi/json_forms/json_forms.h"

namespace {

// The RF-link text: at most 899 characters.
constexpr int kRfLinkTextSize = 900;

// Keeps only the low eight bits, so 300 becomes 44; no range is checked here.
uint8_t u8_of(int v)
{
    return static_cast<uint8_t>(v);
}

// Keeps the low sixteen bits in the same way: 70000 becomes 4464.
uint16_t u16_of(int v)
{
    return static_cast<uint16_t>(v);
}

// Browsers leave an unticked box out of the form altogether, so an absent field is the normal way
// to say 0.
uint8_t flag(const char* name)
{
    return form_checked(name) ? 1 : 0;
}

// Fills the numeric fields from the form. The record mixes 8-bit and 16-bit fields, so the
// conversion on each line has to match the width of its field.
void read_delays(cnt_sys_adv_cfg* cfg)
{
    cfg->classOverDelay = u8_of(form_int("classoverdelay"));
    cfg->extendClassOverDelay = u8_of(form_int("extendclassoverdelay"));
    cfg->extPwrDelay = u16_of(form_int("extpwrdelay"));
    cfg->eleLockDelay = u16_of(form_int("elelockdelay"));
    cfg->vx62lcdDelay = u16_of(form_int("vx62lcddelay"));
    cfg->micLimitVal = u8_of(form_int("mic_limit"));
    cfg->micLockDelay = u8_of(form_int("mic_unlock_delay"));
    cfg->autoChnSwitchDelay = u8_of(form_int("autochnswitchdelay"));
    cfg->dftPgmChn = u8_of(form_int("dftchnnl"));
    cfg->icPowerOffDelay = u16_of(form_int("icpoweroffdelay"));
    cfg->vx62PrjCtrl = u8_of(form_radio("prj_ctrl"));
}

void read_flags(cnt_sys_adv_cfg* cfg)
{
    cfg->clockLinkSys = flag("leddisable");
    cfg->delayedVoiceReminderDis = flag("delayedvoicereminderdis");
    cfg->forceBrdVolAdj = flag("forceBrdVolAdj");
    cfg->expPwrLinkBrd = flag("extpwr");
    cfg->brdForcePrjOnEnFlag = flag("forceprjonflag");
    cfg->recSupport = flag("recsupport");
    cfg->audSwitchEnFlag = flag("audswitchflag");
    cfg->offlinePanelPowerOnDis = flag("offlinepanelondis");
    cfg->vx61RfCtrl = flag("vx61scncrtl");
    cfg->prjAlarmDis = flag("prjalarmdis");
    cfg->langDis = flag("langdis");
    cfg->chargeStubFlag = flag("chargestubflag");
    cfg->micAlarmDisFlag = flag("micalarmDis");
    cfg->elecClockDisFlag = flag("elecclockdis");
    cfg->scrnLinkPrjDis = flag("scrnLinkPrjDis");
    cfg->sysLogEnable = flag("sysLogEnable");
    cfg->telnetDisable = flag("telnetDisable");
    // The one inverted box: the page asks whether the DSP is used, while the record stores that it
    // is not, so ticked gives 0. advancedget turns it round again when printing.
    cfg->micDisDspF = form_checked("wirelessMicUseDsp") ? 0 : 1;
    cfg->wirelessMicDisWiredMicF = flag("wirelessMicDisWiredMic");
    cfg->wireless5gMicEnFlag = flag("wireless5gMic");
    cfg->qm74PwrOffMicDis = flag("qm74PwrOffMicDis");
    cfg->autoChnSwitchF = flag("autoChnSwitch");
    cfg->sameDispSwitchF = flag("sameDispSwitch");
    cfg->chnlAsyncSwitchSendF = flag("chnlAsyncSwitchSend");
    cfg->rfDisAfterPwrOffF = flag("pwrOffRfDis");
}

void read_types(cnt_sys_adv_cfg* cfg)
{
    // The page's choices start at 0 and the record at 1, so choice 0 is stored as 1. lcd_dev below
    // works the same way, and advancedget subtracts the 1 from both, so the two programs must
    // change together.
    cfg->micNum = u8_of(form_select("mic_num", 2) + 1);
    cfg->panelBeepEnFlag = flag("panelbeepflag");
    cfg->userFeedbackEnFlag = flag("userfeedbackflag");
    cfg->lcdSrc = u8_of(form_select("lcd_dev", 3) + 1);
    cfg->linkPwrType = u8_of(form_select("link_pwr_type", 2));
    cfg->elelockLevel = u8_of(form_select("elelocklevel", 2));
    cfg->igmpVer = u8_of(form_select("igmpversion", 2));
    cfg->ampType = u8_of(form_select("amp_type", 2));
    cfg->input1Type = u8_of(form_select("input1_type", 9));
    cfg->input2Type = u8_of(form_select("input2_type", 9));
    cfg->input3Type = u8_of(form_select("input3_type", 9));
    cfg->output1Type = u8_of(form_select("output1_type", 5));
    cfg->output2Type = u8_of(form_select("output2_type", 5));
    cfg->prjDispType = u8_of(form_select("prjout_type", 11));
    cfg->lcdDispType = u8_of(form_select("lcdout_type", 11));
    cfg->prj2CtrlIntfType = u8_of(form_select("prj2ctrl_type", 3));
    cfg->extComCtrlType = u8_of(form_select("ext_com_type", 4));
    cfg->usb2SerialCtrlType = u8_of(form_select("usb_com_type", 6));
}

void read_lock_and_events(cnt_sys_adv_cfg* cfg)
{
    cfg->pwrOffLockTime = u8_of(form_int("syslocktime"));
    cfg->pwrOnLockTime = u8_of(form_int("syslocktimepwron"));
    // Zeroed first because u2g is given the size of the whole array, not the length of the text.
    char phone[16] = {};
    cgiFormStringNoNewlines("phonenumber", phone, sizeof phone);
    u2g(phone, sizeof phone, cfg->phone, sizeof cfg->phone);
    cfg->ioHighEventEnFlag = flag("ioeventen");
    cfg->ioHighDetectTime = u16_of(form_int("eventlocktime"));
    cfg->ioHighLinkCntAct = u8_of(form_select("link_cnt_type", 3));
    cfg->ioLowEventEnFlag = flag("ioeventlowen");
    cfg->ioLowDetectTime = u16_of(form_int("eventlowlocktime"));
    cfg->ioLowLinkCntAct = u8_of(form_select("link_low_cnt_type", 3));
}

// The page's power-interface fields are read and not sent: no datagram of the
// power-interface type leaves the web programs.
void read_power_interfaces(cnt_power_interface_cfg* pwr)
{
    // These values stand when the form lacks the field or holds no usable number, since v is used
    // only after cgiFormSuccess.
    pwr->extendPowerInterface = 1;
    pwr->screenPowerInterface = 3;
    pwr->mainPowerInterface = 0;
    int v = 0;
    if (cgiFormInteger("extPwrApiType", &v, 0) == cgiFormSuccess) pwr->extendPowerInterface = u8_of(v);
    if (cgiFormInteger("screenPwrApiType", &v, 0) == cgiFormSuccess) pwr->screenPowerInterface = u8_of(v);
}

}  // namespace

// Reads and checks the whole form before sending anything, so an RF-link text that is missing or
// cannot be parsed leaves both records unsent.
int cgiMain()
{
    cnt_sys_adv_cfg adv;
    cnt_rf_link_cfg rf;
    cnt_power_interface_cfg pwr;
    // The records are sent as raw bytes, so clearing them makes padding and any field the form
    // does not set go out as zero.
    std::memset(&adv, 0, sizeof adv);
    std::memset(&rf, 0, sizeof rf);
    read_delays(&adv);
    read_flags(&adv);
    read_types(&adv);
    read_lock_and_events(&adv);
    read_power_interfaces(&pwr);

    char text[kRfLinkTextSize] = {};
    const cgiFormResultType got = cgiFormStringNoNewlines("rf_link", text, sizeof text);
    // cgic reports a missing, empty or shortened text with a code other than cgiFormSuccess, so a
    // text too long for the array is refused here rather than parsed in part.
    if (got != cgiFormSuccess) {
        cgi_response_print(static_cast<cgi_result_t>(got), nullptr);
        return 1;
    }
    // The parser is handed both records, so it runs after the form readers have filled adv and
    // before either record is sent.
    if (rf_link_from_json(text, &adv, &rf) != 0) {
        cgi_response_print(CGI_FAILED, nullptr);
        return 1;
    }
    // The size sent is that of the struct, so its layout has to agree with what the main program
    // expects for this message type.
    SendDataToCntMgmt(CNT_CGI_MSG_TYPE_SYS_ADV_CFG, reinterpret_cast<const uint8_t*>(&adv), sizeof adv);
    SendDataToCntMgmt(CNT_CGI_MSG_TYPE_SET_RF_LINK_CFG, reinterpret_cast<const uint8_t*>(&rf), sizeof rf);
    cgi_response_print(CGI_SUCCESS, nullptr);
    return 0;
}
