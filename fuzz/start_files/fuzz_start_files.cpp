// Files read at start that the record, secrets, side-file and time-server
// targets do not read: each of arbitrary bytes through the reader the
// program uses. Input: one byte choosing the file, then the file's bytes.
//   0 device id            main program's id file
//   1 watchdog switch      main program
//   2 http_client          the HTTP client's settings
//   3 zlog.conf            the event log's configuration (then one record)
//   4 rs485SerialPortCfgJson and 5 thirdRfDeviceCfgJson   transparent serial
//   6 rfAirModelJsonCfg    RF air-conditioner mode names
//   7 logoPicSync          the panel logo's sync value
//   8 www.passwd           the web password, checked by the discovery login
//   9 micParaJsonCfg, 10 envParaCfg   printed by the CGI getters
//   11 netAdvJsoncfg       read by the network getter
//   12 huaWeiScrBinCfg     the conference screens' settings record
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "app/cnt_ctrl_app/lan/app_upgrade.h"
#include "app/cnt_ctrl_app/lan/dev_discovery.h"
#include "app/cnt_ctrl_app/server/http_client.h"
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "fuzz/fuzz_support.h"
#include "lib/records/records.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"
#include "platform/zlog/zlog.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/data_reply.h"

namespace {

struct File {
    const char* path;
    void (*read)(const uint8_t* data, size_t size);
};

volatile size_t g_sink;

void device_id(const uint8_t*, size_t)
{
    load_device_id();
    // Ten characters at most, whatever the file holds.
    if (strlen(central_ctrl_get_dev_id()) > 10) std::abort();
}

void watchdog(const uint8_t*, size_t)
{
    load_wdg_enable();
    g_sink = sys_cfg_get_wdg_enable();
}

void http_client(const uint8_t*, size_t)
{
    HttpClientInit();
    const HttpClientSettings s = HttpClientGetSettings();
    if (s.timeoutS <= 0) std::abort();
    g_sink = s.caFile.size() + s.hwFaceDomain.size() + s.screenCaFile.size();
}

std::set<std::string>* g_found = nullptr;

// Every file under the board root.
std::set<std::string> board_files()
{
    std::set<std::string> found;
    g_found = &found;
    nftw(
        fuzz_board_root().c_str(),
        [](const char* path, const struct stat*, int type, struct FTW*) {
            if (type == FTW_F) g_found->insert(path);
            return 0;
        },
        16, FTW_PHYS);
    g_found = nullptr;
    return found;
}

void zlog_conf(const uint8_t* data, size_t size)
{
    // The files a configuration names are board paths; one with ".." would
    // leave the target's board root, so such a configuration is not tried.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("..") != std::string::npos) return;
    // The logs and archives this input writes are removed after it, so that
    // archives kept without limit do not pile up from input to input.
    const std::set<std::string> before = board_files();
    if (zlog_init(board_path("/opt/smp86xx/usr/etc/zlog.conf").c_str()) != 0) return;
    zlog_category_t* cat = zlog_get_category("tarvo_cat");
    if (cat != nullptr) zlog(cat, "f", 1, "fn", 2, 1, ZLOG_LEVEL_INFO, "%s", "start");
    zlog_fini();
    for (const std::string& f : board_files()) {
        if (before.count(f) == 0) unlink(f.c_str());
    }
}

void transparent(const uint8_t*, size_t)
{
    init_rs485_serial_port_cfg();
    init_transparent_transmission_enable();
}

void air_model_names(const uint8_t*, size_t)
{
    load_rf_air_model_name_cfg();
}

void logo_sync(const uint8_t*, size_t)
{
    g_sink = GetCntLogoSyncValue();
}

// The login check with the password given after the file's first line.
void web_passwd(const uint8_t* data, size_t size)
{
    uint8_t user[16] = {'a', 'd', 'm', 'i', 'n'};
    uint8_t pass[16] = {};
    const uint8_t* nl = static_cast<const uint8_t*>(memchr(data, '\n', size));
    if (nl != nullptr) {
        size_t n = size - static_cast<size_t>(nl + 1 - data);
        memcpy(pass, nl + 1, n < sizeof pass ? n : sizeof pass);
    }
    g_sink = LanCheckWebLogin(user, pass) ? 1 : 0;
}

void mic_para_json(const uint8_t*, size_t)
{
    cgi_print_json_file(REC_PATH_MIC_PARA_JSON, 1596, "{}", "\"data\" :");
}

void env_para_json(const uint8_t*, size_t)
{
    cgi_print_json_file(REC_PATH_ENV_PARA_JSON, 2108, "{\"enableEnvpara\":\"0\"}", "\"data\" :");
}

void net_adv_json(const uint8_t*, size_t)
{
    char text[1024];
    size_t len = 0;
    if (cgi_read_text_file(REC_PATH_NET_ADV_JSON, text, sizeof text, &len) == 0 && len > sizeof text) std::abort();
}

void huawei_screens(const uint8_t*, size_t)
{
    load_huawei_screen_cfg();
    const huaWeiScreenCfgInfo_t cfg = sys_cfg_get_huawei_screen_cfg();
    const int n = huawei_screen_num(cfg);
    if (n < 0 || n > 2) std::abort();
    g_sink = huawei_screen_cfg_text(cfg.userName).size() + huawei_screen_cfg_text(cfg.passWord).size();
}

const File kFiles[] = {
    {"/opt/smp86xx/devid", device_id},
    {"/opt/smp86xx/watchdog", watchdog},
    {"/opt/smp86xx/config/http_client", http_client},
    {"/opt/smp86xx/usr/etc/zlog.conf", zlog_conf},
    {"/opt/smp86xx/config/rs485SerialPortCfgJson", transparent},
    {"/opt/smp86xx/config/thirdRfDeviceCfgJson", transparent},
    {"/opt/smp86xx/config/rfAirModelJsonCfg", air_model_names},
    {"/opt/smp86xx/config/logoPicSync", logo_sync},
    {"/opt/smp86xx/usr/etc/boa/www.passwd", web_passwd},
    {REC_PATH_MIC_PARA_JSON, mic_para_json},
    {REC_PATH_ENV_PARA_JSON, env_para_json},
    {REC_PATH_NET_ADV_JSON, net_adv_json},
    {REC_PATH_HUAWEI_SCREEN, huawei_screens},
};
constexpr size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    // The board's network interface, whose address an unusable id file falls
    // back on.
    static const char kMac[] = "02:00:00:00:01:00\n";
    fuzz_write_file("/sys/class/net/eth0/address", reinterpret_cast<const uint8_t*>(kMac), sizeof kMac - 1);
    // The readers' notices and the CGI getters' answers.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    cgiOut = stdout;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const File& f = kFiles[in.byte() % kFileCount];
    const uint8_t* bytes = in.rest();
    const size_t n = in.left();
    fuzz_write_file(f.path, bytes, n);
    f.read(bytes, n);
    fuzz_remove_file(f.path);
    return 0;
}
