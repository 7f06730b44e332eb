// EDIDs offered to the sources on the HDMI switch inputs, the display ports'
// hot-plug events and the hot-plug pulses that make a source re-read its EDID.
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/video_route.h"
#include "app/cnt_ctrl_app/devices/cnt_audio.h"
#include "app/cnt_ctrl_app/devices/ep9442.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr uint16_t kEdidLockTime = 15;
constexpr size_t kEdidBlock = 128;
const uint8_t kEdidHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

tDispPortSt port_rec(int idx)
{
    tDispPortSt rec = {};
    auto g = sys_state_get_cnt_hdmi_hpd_st(static_cast<uint8_t>(idx));
    if (g) rec = *g;
    return rec;
}

void store_rec(int idx, const tDispPortSt& rec)
{
    sys_state_set_cnt_hdmi_hpd_st(static_cast<uint8_t>(idx), rec);
}

bool power_on()
{
    return sys_state_get_sys_power() == eOS_TRUE;
}

// The record's EDID, or the default one for the input written into it when
// the record's is not valid (stored back).
void fill_default_if_invalid(tDispPortSt& rec, int idx, int input)
{
    if (rec.validEdidB != 0) return;
    GetDefHdmiEdidInfo(rec.edid, input);
    store_rec(idx, rec);
}

void print_edid(const uint8_t* edid)
{
    for (int i = 0; i < HDMI_EDID_LEN; ++i) {
        printf("%02x ", edid[i]);
        if (i % 16 == 15) printf("\n");
    }
    printf("port edid sum:0x%x\n", cnt_edid_sum(edid));
}

// Source re-reads its EDID: low, 200 ms, high, then the switch is locked.
void hpd_pulse(int input, bool withAudio)
{
    if (withAudio) CntCtrlSetAudio();
    cnt_set_hdmi_hpd_st(input, 0);
    VosSleep(200);
    cnt_set_hdmi_hpd_st(input, 1);
    LockHdmiAutoSwitch();
}

// After an input switch: high at once with the embedded EDID, else low until
// the video output comes back.
void hpd_after_switch(int input)
{
    if (sys_cfg_get_cnt_embedid_cfg() != 0) {
        cnt_set_hdmi_hpd_st(input, 1);
        return;
    }
    cnt_set_hdmi_hpd_st(input, 0);
    LockHdmiAutoSwitch();
}

void put_edid(int port, const uint8_t* edid, bool wireless)
{
    UpdateEp9442PortEdid(port, edid, HDMI_EDID_LEN);
    if (wireless) update_v20_allinpc_wifi_disp_port_hdmi(edid, HDMI_EDID_LEN);
}

void proc_prj_disp_port_hdmi_hpd_event(const tDispPortSt& rec)
{
    store_rec(eCNT_DISP_PORT_TYPE_PRJ, rec);
    if (!power_on() || port_rec(eCNT_DISP_PORT_TYPE_HDBT).dispPortSt != 0) return;
    const int cur = sys_state_get_cur_proj();
    const int port = GetEp9442RxPortByPrjInputPort(cur);
    if (rec.dispPortSt != 0) {
        printf("hdbt port is not exist,using prj port edid");
        if (port != EP9442_PORT_NONE && rec.validEdidB != 0) {
            printf("update ep944 port edid, port:%d\n", port);
            put_edid(port, rec.edid, true);
            hpd_pulse(cur, true);
        }
    } else {
        printf("hdbt port is not exist,prepare to using LCD or default port edid");
        if (cur == ePRJ_INPUT_TYPE_PC || cur == ePRJ_INPUT_TYPE_VDP) {
            printf("cur PRJ hdmi OUT IS pc OR VDP");
            if (port != EP9442_PORT_NONE) {
                printf("using LCD hdmi EDID for PC or VDP");
                tDispPortSt mon = port_rec(eCNT_DISP_PORT_TYPE_MON_LCD);
                if (mon.validEdidB != 0) {
                    printf("lCD port is exist using lcd edid");
                } else {
                    printf("lCD port is lost or cant read edid, using default edid");
                    fill_default_if_invalid(mon, eCNT_DISP_PORT_TYPE_MON_LCD, cur);
                }
                put_edid(port, mon.edid, true);
                hpd_pulse(cur, true);
            }
        } else if (cur == ePRJ_INPUT_TYPE_LAPTOP && port != EP9442_PORT_NONE) {
            tDispPortSt hdbt = port_rec(eCNT_DISP_PORT_TYPE_HDBT);
            GetDefHdmiEdidInfo(hdbt.edid, ePRJ_INPUT_TYPE_LAPTOP);
            store_rec(eCNT_DISP_PORT_TYPE_HDBT, hdbt);
            put_edid(port, hdbt.edid, true);
            hpd_pulse(cur, true);
        }
    }
    store_rec(eCNT_DISP_PORT_TYPE_PRJ, rec);
}

void proc_hdbt_disp_port_hdmi_hpd_event(const tDispPortSt& rec)
{
    store_rec(eCNT_DISP_PORT_TYPE_HDBT, rec);
    const int cur = sys_state_get_cur_proj();
    const int port = GetEp9442RxPortByPrjInputPort(cur);
    if (!power_on() || port == EP9442_PORT_NONE) return;
    tDispPortSt src;
    bool wireless = true;
    if (rec.dispPortSt != 0) {
        src = rec;
        fill_default_if_invalid(src, eCNT_DISP_PORT_TYPE_HDBT, cur);
    } else if (port_rec(eCNT_DISP_PORT_TYPE_PRJ).dispPortSt != 0) {
        src = port_rec(eCNT_DISP_PORT_TYPE_PRJ);
        fill_default_if_invalid(src, eCNT_DISP_PORT_TYPE_PRJ, cur);
    } else if (cur == ePRJ_INPUT_TYPE_LAPTOP) {
        src = port_rec(eCNT_DISP_PORT_TYPE_PRJ);
        GetDefHdmiEdidInfo(src.edid, ePRJ_INPUT_TYPE_LAPTOP);
        store_rec(eCNT_DISP_PORT_TYPE_PRJ, src);
    } else {
        src = port_rec(eCNT_DISP_PORT_TYPE_MON_LCD);
        fill_default_if_invalid(src, eCNT_DISP_PORT_TYPE_MON_LCD, cur);
        wireless = false;
    }
    put_edid(port, src.edid, wireless);
    hpd_pulse(cur, true);
}

void proc_lcd_disp_port_hdmi_hpd_event(const tDispPortSt& rec)
{
    store_rec(eCNT_DISP_PORT_TYPE_MON_LCD, rec);
    if (!power_on()) return;
    const int mon = sys_state_get_cur_cnt_mon();
    const bool prjCablePlugged =
        port_rec(eCNT_DISP_PORT_TYPE_HDBT).dispPortSt != 0 || port_rec(eCNT_DISP_PORT_TYPE_PRJ).dispPortSt != 0;
    if (mon == static_cast<int>(sys_state_get_cur_proj()) && prjCablePlugged) return;
    const int port = GetEp9442RxPortByPrjInputPort(mon);
    if (port == EP9442_PORT_NONE) return;
    tDispPortSt r = rec;
    fill_default_if_invalid(r, eCNT_DISP_PORT_TYPE_MON_LCD, mon);
    put_edid(port, r.edid, false);
    hpd_pulse(mon, true);
}

}  // namespace

uint8_t cnt_edid_sum(const uint8_t* edid)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < kEdidBlock; ++i) sum = static_cast<uint8_t>(sum + edid[i]);
    return sum;
}

bool cnt_edid_is_valid(const uint8_t* edid, size_t len)
{
    if (edid == nullptr || len < kEdidBlock) return false;
    return cnt_edid_sum(edid) == 0 && memcmp(edid, kEdidHeader, sizeof kEdidHeader) == 0;
}

void LockHdmiAutoSwitch()
{
    cnt_mgmr().video.gCntHdmiSt.lockTime = kEdidLockTime;
}

void update_v20_allinpc_wifi_disp_port_hdmi(const uint8_t* edidP, int edidLen)
{
    (void)edidLen;
    if (GetCntArchType() != CNT_ARCH_TYPE_ALL_IN_PC_V20) return;
    UpdateEp9442PortEdid(0, edidP, HDMI_EDID_LEN);
}

void CntGetDispPortEdidInfo(tDispPortSt* rec, int idx)
{
    rec->validEdidB = 0;
    if (CntWritePca9545(static_cast<uint8_t>(1u << idx)) != 0) {
        PrintErrorLine("CntWritePca9545 failed,idx:%d\n", idx);
        return;
    }
    memset(rec->edid, 0, sizeof rec->edid);
    if (CntReadHdmiEdidInfo(rec->edid, kEdidBlock) != 0) {
        printf("HDMI cable is pluged in, but cant read edid, idx:%d\n", idx);
        CntWritePca9545(0);
        return;
    }
    bool ok = true;
    if (rec->edid[0x7E] == 1) {
        printf("HDMI support extend EDID, idx:%d\n", idx);
        ok = CntReadHdmiEdidInfo(rec->edid, HDMI_EDID_LEN) == 0;
    } else {
        printf("HDMI does not support extend EDID,edid[0x7E]:0x%x, idx:%d\n", rec->edid[0x7E], idx);
    }
    CntWritePca9545(0);
    if (ok) {
        printf("read EDID data ok");
        print_edid(rec->edid);
    }
    if (!ok || !cnt_edid_is_valid(rec->edid, sizeof rec->edid)) {
        printf("HDMI cable is pluged in, but cant read edid or edid is invalid, idx:%d\n", idx);
        return;
    }
    rec->validEdidB = 1;
}

int proc_cnt_hdmi_hpd_event(const tDispPortSt* DispPortStP)
{
    if (DispPortStP == nullptr) return -1;
    tDispPortSt rec = *DispPortStP;
    if (rec.dispPortSt != 0) CntGetDispPortEdidInfo(&rec, rec.dispType);
    switch (rec.dispType) {
    case eCNT_DISP_PORT_TYPE_PRJ:
        proc_prj_disp_port_hdmi_hpd_event(rec);
        break;
    case eCNT_DISP_PORT_TYPE_HDBT:
        proc_hdbt_disp_port_hdmi_hpd_event(rec);
        break;
    case eCNT_DISP_PORT_TYPE_MON_LCD:
        proc_lcd_disp_port_hdmi_hpd_event(rec);
        break;
    default:
        return -1;
    }
    return 0;
}

void cnt_proc_hdmi_prj_chn_switch(int curType, int newType)
{
    const eCntArchType a = GetCntArchType();
    if (curType == newType) return;
    if (a != CNT_ARCH_TYPE_NEW_V30_VTX && a != CNT_ARCH_TYPE_ALL_IN_PC_V20) return;
    if (GetCntHdmiHpdSt() != eOS_TRUE) return;
    int src;
    if (port_rec(eCNT_DISP_PORT_TYPE_HDBT).dispPortSt != 0) {
        printf("using hdbt edid for prj chn switch");
        src = eCNT_DISP_PORT_TYPE_HDBT;
    } else if (port_rec(eCNT_DISP_PORT_TYPE_PRJ).dispPortSt != 0) {
        printf("using prj edid for prj chn switch");
        src = eCNT_DISP_PORT_TYPE_PRJ;
    } else if (newType == static_cast<int>(sys_state_get_cur_cnt_mon())) {
        src = eCNT_DISP_PORT_TYPE_MON_LCD;
    } else {
        src = eCNT_DISP_PORT_TYPE_PRJ;
    }
    const int port = GetEp9442RxPortByPrjInputPort(newType);
    if (port != EP9442_PORT_NONE) {
        tDispPortSt rec = port_rec(src);
        fill_default_if_invalid(rec, src, newType);
        put_edid(port, rec.edid, true);
        print_edid(rec.edid);
        hpd_after_switch(newType);
    }
    const int oldPort = GetEp9442RxPortByPrjInputPort(curType);
    if (a == CNT_ARCH_TYPE_NEW_V30_VTX && curType == static_cast<int>(sys_state_get_cur_cnt_mon()) &&
        oldPort != EP9442_PORT_NONE) {
        tDispPortSt mon = port_rec(eCNT_DISP_PORT_TYPE_MON_LCD);
        fill_default_if_invalid(mon, eCNT_DISP_PORT_TYPE_MON_LCD, curType);
        put_edid(oldPort, mon.edid, false);
        print_edid(mon.edid);
        hpd_after_switch(curType);
    }
}

void cnt_proc_hdmi_mon_chn_switch(int newType)
{
    if (GetCntArchType() != CNT_ARCH_TYPE_NEW_V30_VTX || GetCntHdmiHpdSt() != eOS_TRUE) return;
    const int port = GetEp9442RxPortByPrjInputPort(newType);
    if (newType == static_cast<int>(sys_state_get_cur_proj()) || port == EP9442_PORT_NONE) return;
    tDispPortSt mon = port_rec(eCNT_DISP_PORT_TYPE_MON_LCD);
    fill_default_if_invalid(mon, eCNT_DISP_PORT_TYPE_MON_LCD, newType);
    put_edid(port, mon.edid, false);
    if (sys_cfg_get_cnt_embedid_cfg() == 0) hpd_pulse(newType, false);
}
