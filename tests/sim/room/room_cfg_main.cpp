// Writes a room's settings into the board root $BOARD_ROOT before the
// controller starts, through the store:
//   room_cfg [--prj-linkage 0|1] [--volumes AUDIO MIC] [--ext-power-if N]
//            [--ext-power-delay S] [--lock-delay S] [--projector-cmds]
//            [--usb-serial TYPE] [--env-sensor MAKER ROW ADDR BAUD]...
//            [--event-log] [--offline-entry SECONDS ACTION]...
//   room_cfg --openapi-account USER PASSWORD
// --projector-cmds gives the first projector the open "02 50 4F 4E 03" and
// close "02 50 4F 46 03" commands at 9600 baud. --openapi-account stores the
// open-API account as the server would set it (digest kind 0 over the device
// id without its type code, the password and openapi_account_salt), and
// nothing else. --usb-serial sets what the USB-serial port drives;
// --env-sensor adds an RS485 sensor (catalogue maker and row, Modbus address,
// baud index) to the enabled sensor table. --event-log turns the event log
// on; --offline-entry adds an offline schedule entry due SECONDS from now.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "http_open_api/product/common_module/utils/md5_string.h"
#include "platform/sys/sys.h"

namespace {

void put_slot(uint8_t* slot, const std::vector<uint8_t>& bytes)
{
    memset(slot, 0, REC_CMD_SLOT_64);
    slot[0] = static_cast<uint8_t>(bytes.size());
    memcpy(slot + 1, bytes.data(), bytes.size());
}

int usage()
{
    fprintf(stderr,
            "usage: room_cfg [--prj-linkage 0|1] [--volumes AUDIO MIC] [--ext-power-if N] [--ext-power-delay S]\n"
            "                [--lock-delay S] [--projector-cmds] [--usb-serial TYPE] [--class-over-alarm MIN]\n"
            "                [--env-sensor MAKER ROW ADDR BAUD]... [--event-log]\n"
            "                [--offline-entry SECONDS ACTION]...\n"
            "       room_cfg --openapi-account USER PASSWORD\n");
    return 2;
}

int write_openapi_account(const std::string& user, const std::string& password)
{
    std::string salt;
    if (secret_get("openapi_account_salt", &salt) != 0 || salt.empty()) {
        fprintf(stderr, "Error:  secret openapi_account_salt is missing\n");
        return 1;
    }
    tOpenApiAccountInfo a{};
    if (user.size() > sizeof a.account) {
        fprintf(stderr, "Error:  account name longer than %zu\n", sizeof a.account);
        return 1;
    }
    load_device_id();
    const std::string id = central_ctrl_get_dev_id();
    const std::string digest = util::GetMd5String(id.substr(id.size() < 2 ? id.size() : 2) + password + salt);
    memcpy(a.account, user.data(), user.size());
    memcpy(a.signPass, digest.data(), sizeof a.signPass);
    save_open_api_account_cfg(&a);
    printf("open-API account %s for device %s\n", user.c_str(), id.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (board_root_check() != 0) return 1;
    if (argc >= 2 && std::string(argv[1]) == "--openapi-account") {
        return argc == 4 ? write_openapi_account(argv[2], argv[3]) : usage();
    }
    load_config();
    load_sys_adv_cfg();
    load_power_interface_cfg();
    load_first_prj_cfg();
    central_ctrl_cfg c = sys_cfg_get_sys_cfg_copy();
    cnt_sys_adv_cfg a = sys_cfg_get_adv_cfg_copy();
    cnt_power_interface_cfg pi{};
    {
        auto g = sys_cfg_get_power_interface_cfg();
        if (g) pi = *g;
    }
    cnt_projector_cfg p = *sys_cfg_get_first_projector_cfg();
    bool prjCmds = false;
    envpara_table_cfg_Typedef env{};
    tOfflineEnableTable offline[OFFLINE_TABLE_NUM] = {};
    unsigned offlineNum = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string o = argv[i];
        const bool one = i + 1 < argc;
        if (o == "--prj-linkage" && one) {
            const int v = atoi(argv[++i]);
            c.external_amp_cfg = static_cast<uint8_t>((c.external_amp_cfg & ~0x10) | (v != 0 ? 0x10 : 0));
        } else if (o == "--volumes" && i + 2 < argc) {
            c.default_audio_vol = static_cast<uint8_t>(atoi(argv[++i]));
            c.default_mic_vol = static_cast<uint8_t>(atoi(argv[++i]));
        } else if (o == "--ext-power-if" && one) {
            pi.extendPowerInterface = static_cast<uint8_t>(atoi(argv[++i]));
        } else if (o == "--ext-power-delay" && one) {
            a.extPwrDelay = static_cast<uint16_t>(atoi(argv[++i]));
        } else if (o == "--lock-delay" && one) {
            a.eleLockDelay = static_cast<uint16_t>(atoi(argv[++i]));
        } else if (o == "--projector-cmds") {
            prjCmds = true;
        } else if (o == "--class-over-alarm" && one) {
            a.classOverDelay = static_cast<uint8_t>(atoi(argv[++i]));
        } else if (o == "--usb-serial" && one) {
            a.usb2SerialCtrlType = static_cast<uint8_t>(atoi(argv[++i]));
        } else if (o == "--env-sensor" && i + 4 < argc && env.envparaSensorNum < 8) {
            envpara_cfg_Typedef& e = env.envparaCfg[env.envparaSensorNum++];
            e.manufacturer = static_cast<uint8_t>(atoi(argv[++i]));
            e.sensorType = static_cast<uint8_t>(atoi(argv[++i]));
            e.addrCode = static_cast<uint8_t>(atoi(argv[++i]));
            e.baudRate = static_cast<uint8_t>(atoi(argv[++i]));
            env.enableEnvpara = 1;
        } else if (o == "--event-log") {
            a.sysLogEnable = 1;
        } else if (o == "--offline-entry" && i + 2 < argc && offlineNum < OFFLINE_TABLE_NUM) {
            tOfflineEnableTable& e = offline[offlineNum++];
            e.task_time = static_cast<int32_t>(sys_clock().wall_s() + atoi(argv[++i]));
            e.dev_ctrl = static_cast<uint8_t>(atoi(argv[++i]));
        } else {
            return usage();
        }
    }
    if (prjCmds) {
        p.project_cmd.baund_rate = 5;
        p.project_cmd.check_bit = 0;
        p.project_cmd.stop_bit = 0;
        p.project_cmd.data_bit = 0;
        put_slot(p.project_cmd.cmd_open, {0x02, 0x50, 0x4F, 0x4E, 0x03});
        put_slot(p.project_cmd.cmd_close, {0x02, 0x50, 0x4F, 0x46, 0x03});
        save_first_prj_cfg(&p);
    }
    if (env.enableEnvpara != 0) save_env_para_cfg(&env);
    if (offlineNum != 0) offline_ctrl_table_update(offline);
    set_sys_cfg(&c);
    flush_cfg_eeprom();
    save_sys_adv_cfg(&a);
    save_power_interface_cfg(&pi);
    return 0;
}
