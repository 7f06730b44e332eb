// Store start-up: device id, settings records and the runtime defaults, in a fixed order.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/cfg_rf_link.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/mac_reader.h"
#include "app/cnt_ctrl_app/store/stale_temps.h"
#include "app/cnt_ctrl_app/store/state_aux_dev.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "app/cnt_ctrl_app/store/state_disp_port.h"
#include "app/cnt_ctrl_app/store/state_face_ai.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "app/cnt_ctrl_app/store/state_pwr_st.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "app/cnt_ctrl_app/store/state_types.h"
#include "platform/sys/sys.h"

namespace {

// Start-up of the store runs as one straight sequence: central_ctrl_init_sys_state removes
// leftover temporary files, clears the runtime tables, loads the settings records and then derives
// the runtime state from them. The order matters because set_runtime_defaults,
// initSystemTelnetAction and apply_igmp_version take their values from settings getters, not from
// arguments. No step's result is examined, so start-up runs through to the end even when a step
// achieves nothing.
constexpr int8_t BRD_GAIN_START = -64;

// Writes the forced IGMP version of the box's interface (2 or 3).
void apply_igmp_version()
{
    // Zero selects version 3 and any other value selects version 2, so a setting of 1 and a
    // setting of 2 both write "2".
    const char* text = sys_cfg_get_igmp_version_type() != 0 ? "2\n" : "3\n";
    // The kernel keeps this switch per interface, so the name is part of the path: with eth0 it
    // ends in conf/eth0/force_igmp_version.
    std::string path = board_path("/proc/sys/net/ipv4/conf/" + GetDevNetIfName() + "/force_igmp_version");
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    // Without the file, for example when the interface does not exist yet, the kernel's current
    // version stays in force and start-up continues.
    if (fd < 0) return;
    // Two bytes go out, the digit and the newline. The result is dropped on purpose, as nothing
    // later depends on it.
    ssize_t n = write(fd, text, strlen(text));
    (void)n;
    close(fd);
}

// Hands the loaded environment table on to set_env_para_table through a local copy.
void build_env_sensor_table()
{
    envpara_table_cfg_Typedef table;
    {
        // The inner block ends the guard's life right after the copy, so set_env_para_table is not
        // entered while this guard is held. Passing the guarded table directly would lose that
        // separation.
        StoreGuard<const envpara_table_cfg_Typedef> g = cnt_get_envpara_cfg_table();
        table = *g;
    }
    set_env_para_table(&table);
}

void set_runtime_defaults()
{
    sys_state_set_sys_power(eOS_FALSE);
    // Unlike the plain assignments around it, this also acts on the telnet service, following the
    // stored enable flag.
    initSystemTelnetAction();
    sys_state_set_connect_for_sniffer_flag(eOS_FALSE);
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
    sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
    sys_state_set_record_state(eCNT_CTRL_RECORD_STAT_OFF);
    sys_state_set_extend_dev_power(0, eOS_FALSE);
    sys_state_set_extend_dev_power(1, eOS_FALSE);
    sys_state_set_proj_lamp(eOS_FALSE);
    sys_state_set_mic_state(eOS_FALSE);
    sys_state_set_ext_lock_state(eOS_FALSE);
    sys_state_set_lock_state(eOS_FALSE);
    sys_state_set_pc_door_lock_state(eOS_FALSE);
    // The cast keeps the low 8 bits only, so the stored default must lie in 0..255; a value of 300
    // would arrive as 44. The same holds for the audio volume and the display resolution below.
    sys_state_set_mic_vol(static_cast<uint8_t>(sys_cfg_get_dft_mic_vol()));
    sys_state_set_audio_vol(static_cast<uint8_t>(sys_cfg_get_dft_audio_vol()));
    sys_state_set_broadcast(eOS_FALSE);
    sys_state_set_def_av(static_cast<eAvSrcType>(sys_cfg_get_dft_av()));
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_NONE);
    sys_state_set_cur_proj(ePRJ_INPUT_TYPE_NONE);
    // Reads back the value set one line earlier, so current and last input both start as NONE.
    // Swapping the two lines would carry over whatever was there before.
    sys_state_set_last_proj(sys_state_get_cur_proj());
    sys_state_set_cur_cnt_mon(ePRJ_INPUT_TYPE_PC);
    sys_state_set_mute(eOS_FALSE);
    sys_state_set_screen_state(eSCR_SCROLL_STAT_IDLE);
    sys_state_set_trouble_flags(0);
    sys_state_set_brd_gain(BRD_GAIN_START);
    {
        // One guard spans all four assignments, so address, port and decoder flags change within a
        // single hold. Other fields of the descriptor are left as they are.
        StoreGuard<brd_ses_desc> ses = sys_state_get_dgt_brd();
        ses->port = 0;
        ses->addr = 0;
        ses->Decoder_Run = eOS_FALSE;
        ses->Decoder_Started = eOS_FALSE;
    }
    sys_state_set_rf_dev_online_mask(0);
    sys_state_set_sys_ready_state(eOS_FALSE);
    {
        StoreGuard<tRfDevByteArray> status = sys_state_get_rf_dev_status();
        // The size comes from the guarded array itself, so the whole table is zeroed even if its
        // declared length changes.
        memset(*status, 0, sizeof(*status));
    }
    sys_state_set_ext_audio_state(eOS_FALSE);
    sys_state_set_ang_pc_audio_state(eOS_FALSE);
    sys_state_set_cur_all_in_one_pc_mon(eHDMI_INPUT_TYPE_PC_LVDS);
    sys_state_set_cur_disp_resolution(static_cast<uint8_t>(sys_cfg_get_vga_resolution()));
    ResetDevPwrStStatus();
    // Any nonzero setting becomes eOS_TRUE, so the runtime flag holds one of the two eOS values
    // and not the raw number.
    sys_state_set_cur_hdmi_audio_flag(sys_cfg_get_hdmi_audio_flag() ? eOS_TRUE : eOS_FALSE);
    sys_state_set_cur_embeded_edid_flag(sys_cfg_get_cnt_embedid_cfg() ? eOS_TRUE : eOS_FALSE);
    sys_state_set_server_ip(0);
    sys_state_set_local_ip(0);
    sys_state_reset_cnt_hdmi_hpd_st();
    sys_state_init_rf_dev_cur_local_act();
    sys_state_set_magic_id(0);
}

}  // namespace

// Brings the recorded telnet state and the service in line with the setting. Only the exact value
// 1 enables it; 0, 2 or anything else takes the other branch, which explicitly requests off
// instead of leaving the service as it was.
void initSystemTelnetAction()
{
    if (sys_cfg_get_telnet_enable_flag() == 1) {
        sys_state_set_sys_telnet_ctrl(eOS_TRUE);
        sys_action_telnetd(true);
    } else {
        sys_state_set_sys_telnet_ctrl(eOS_FALSE);
        sys_action_telnetd(false);
    }
}

// Called by main after VosInit and before the device and manager modules start. The manager queue
// does not exist yet, so a step added here cannot rely on posting a manager message: the post
// would return -1.
int central_ctrl_init_sys_state()
{
    // Temporary files of writes that a power cut or a kill interrupted.
    store_remove_stale_temps();

    // Clear the runtime record and its tables (the store's locks need no set-up).
    state_record_clear();
    // Clears belong ahead of the loads; one moved further down could wipe what a load has just
    // filled in.
    state_rf_clear();
    state_86box_clear();
    state_mic_filter_clear();
    sys_state_set_charge_stub_exist_flag(eOS_FALSE);

    // Identity and watchdog.
    load_device_id();
    load_wdg_enable();

    // Settings records.
    load_config();
    load_offline_ctrl_table();
    load_linkage_pc_cfg();
    load_sys_adv_cfg();
    load_rf_link_cfg();
    load_ic_offline_data_cfg();
    load_first_prj_cfg();
    load_hdbt_prj_cfg();
    load_ext_io_cfg();
    load_smart_class_cfg();
    load_env_para_cfg();
    // Works on the table that load_env_para_cfg has just loaded, so these two lines must stay in
    // this order.
    build_env_sensor_table();
    cnt_clear_all_aux_dev_info();
    load_power_interface_cfg();
    load_open_api_account_cfg();
    load_shield_device_state();
    load_chann_name_cfg();
    load_net_cfg();
    load_pic_upgrade_cfg();
    load_system_state();
    init_rs485_serial_port_cfg();
    init_transparent_transmission_enable();

    // No schedule entry ahead: the system is enabled.
    if (offline_table_is_out_of_date()) central_ctrl_set_sys_enable_stat_at_start(1);

    // RF device names.
    sys_state_reset_rf_dev_name_map();
    // The reset comes first so that the loaded names are what remains; the other way round they
    // would be discarded.
    load_rf_dev_name_map();

    // Runtime defaults.
    set_runtime_defaults();
    load_cnt_dsp_cfg();
    sys_state_set_cnt_local_pc_state(eCNT_CTRL_PC_PWR_STAT_OFF);
    sys_state_set_pc_link_try_open_pwr_flag(0);
    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_IDLE);
    sys_state_set_cnt_ip_talk_port(0);
    sys_state_set_cnt_ip_talk_ip(0);

    // Trouble state and face-recognition access.
    load_sys_cnt_trouble_state();
    init_face_ai_uri_info();

    // IGMP version.
    apply_igmp_version();

    // External devices and the remaining name tables.
    load_sys_third_rec_cfg();
    sys_state_reset_charge_stub_st();
    load_rf_air_model_name_cfg();
    sys_state_set_cnt_all_pwr_on_flag(eOS_FALSE);
    sys_state_reset_ele_clock_mode();
    load_third_aud_dev_cfg();
    sys_reset_third_aud_stat(2);
    load_sys_5g_mic_cfg();
    // The only return value, so it says that the sequence ran, not that every record was loaded.
    return 0;
}
