// Settings record files of arbitrary bytes, read by the store's own load
// steps, then the values the store derives from them. Input: one byte
// choosing the record, one byte of flags, then the file's bytes.
//   flags bit 0: leave the file missing (its default is written);
//   bit 1 (main record): put the bytes in the fallback copy, main file missing;
//   bit 2 (main record): make the stored byte sum match, so the content is taken.
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "fuzz/fuzz_support.h"
#include "lib/records/record_file.h"
#include "lib/records/records.h"

namespace {

struct Record {
    const char* path;
    void (*load)();
};

void load_vlan()
{
    srv_vlan_config v;
    load_sys_vlan_cfg(&v);
}

void load_state_file()
{
    load_system_state();
}

void load_rf_names()
{
    load_rf_dev_name_map();
}

void load_config_and_dsp()
{
    load_config();
    load_cnt_dsp_cfg();
}

const Record kRecords[] = {
    {REC_PATH_DEVCFG, load_config_and_dsp},
    {REC_PATH_SYS_ADV, load_sys_adv_cfg},
    {REC_PATH_FIRST_PRJ, load_first_prj_cfg},
    {REC_PATH_HDBT_PRJ, load_hdbt_prj_cfg},
    {REC_PATH_RF_LINK, load_rf_link_cfg},
    {REC_PATH_THIRD_REC, load_sys_third_rec_cfg},
    {REC_PATH_RTSP_URL, load_sys_third_rec_cfg},
    {REC_PATH_THIRD_AUD, load_third_aud_dev_cfg},
    {REC_PATH_5G_MIC, load_sys_5g_mic_cfg},
    {REC_PATH_NET, load_net_cfg},
    {REC_PATH_VLAN, load_vlan},
    {REC_PATH_PCLINK, load_linkage_pc_cfg},
    {REC_PATH_POWER_INTF, load_power_interface_cfg},
    {REC_PATH_SHIELD_STATE, load_shield_device_state},
    {REC_PATH_EXT_IO, load_ext_io_cfg},
    {REC_PATH_SMART_CLASS, load_smart_class_cfg},
    {REC_PATH_STATE, load_state_file},
    {REC_PATH_OFFLINE_TABLE, load_offline_ctrl_table},
    {REC_PATH_TROUBLE_ST, load_sys_cnt_trouble_state},
    {REC_PATH_ENV_PARA, load_env_para_cfg},
    {REC_PATH_CHANN_NAME, load_chann_name_cfg},
    {REC_PATH_PIC_UPGRADE, load_pic_upgrade_cfg},
    {REC_PATH_IC_DATA, load_ic_offline_data_cfg},
    {REC_PATH_OPEN_API_ACCOUNT, load_open_api_account_cfg},
    {"/opt/smp86xx/rfdevName", load_rf_names},
    {"/opt/smp86xx/rfAirModelCfg", load_rf_air_model_name_cfg},
};
constexpr size_t kRecordCount = sizeof kRecords / sizeof kRecords[0];

volatile long g_sink;

// The values the manager reads at start and on its tick, taken from the
// records just loaded.
void use_values()
{
    long s = 0;
    s += sys_cfg_get_dft_av() + sys_cfg_get_dft_audio_vol() + sys_cfg_get_dft_mic_vol();
    s += sys_cfg_get_vga_resolution() + sys_cfg_get_brdcst_off_delay() + central_ctrl_get_sys_pwr_opt();
    s += sys_cfg_get_dsp_enable_flag() + sys_cfg_get_hdmi_audio_flag() + sys_cfg_get_cnt_embedid_cfg();
    s += sys_cfg_get_lcd_dft_src() + sys_cfg_get_igmp_version_type() + sys_cfg_get_mic_num();
    s += sys_cfg_get_face_ai_pwr_off_delay() + sys_state_get_ic_card_offline_pwr_off_delay_time();
    s += sys_cfg_get_prj_open_close_act_num() + sys_cfg_get_hdbt_prj_open_close_act_intvl();
    s += static_cast<long>(sys_cfg_get_prj_pwr_off_delay() + sys_cfg_get_scr_scroll_delay());
    s += static_cast<long>(sys_cfg_get_rf_32_channel_dev_open_link_cfg() +
                           sys_cfg_get_vx62_rf_32_channel_disable_flag());
    s += sys_cfg_get_embeded_rec_dev_flag() + sys_cfg_get_rec_pwr_linkage_flag();
    s += sys_get_third_aud_ctrl_enable(0) + sys_get_5g_mic_ffp_enable();
    s += sys_cfg_get_shield_device_state() + sys_cfg_get_ext_io_cfg_flag();
    s += sys_cfg_get_class_type() + sys_cfg_get_pri_scn_num() + isRfIdUsedToCtrlLcd(1);
    s += offline_table_is_out_of_date() + sys_state_get_cnt_trb_st();
    for (uint8_t i = 0; i < CNT_RF_DEV_MAX; ++i) s += static_cast<long>(sys_state_get_rf_dev_type(i));
    {
        auto name = sys_cfg_get_phone_number();
        s += static_cast<long>(strnlen(&*name, 16));
    }
    g_sink = s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    central_ctrl_init_sys_state();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const Record& rec = kRecords[in.byte() % kRecordCount];
    const uint8_t flags = in.byte();
    const std::string path = rec.path;
    const bool mainRecord = path == REC_PATH_DEVCFG;
    fuzz_remove_file(path);
    if (mainRecord) fuzz_remove_file(REC_PATH_DEVCFG_FALLBACK);
    if ((flags & 0x01) == 0) {
        std::string bytes(reinterpret_cast<const char*>(in.rest()), in.left());
        if (mainRecord && (flags & 0x04) != 0 && bytes.size() >= sizeof(dev_cfg)) {
            uint32_t sum = record_byte_sum(bytes.data(), sizeof(central_ctrl_cfg));
            std::memcpy(&bytes[offsetof(dev_cfg, sysCfgCrc)], &sum, sizeof sum);
        }
        const char* target = mainRecord && (flags & 0x02) != 0 ? REC_PATH_DEVCFG_FALLBACK : rec.path;
        fuzz_write_file(target, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    rec.load();
    use_values();
    return 0;
}
