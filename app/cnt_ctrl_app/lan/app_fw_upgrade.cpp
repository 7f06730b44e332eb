// The server's application upgrade.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "app/cnt_ctrl_app/lan/app_install.h"
#include "app/cnt_ctrl_app/lan/app_upgrade.h"
#include "app/cnt_ctrl_app/lan/cnt_lan.h"
#include "app/cnt_ctrl_app/lan/download_tool.h"
#include "app/cnt_ctrl_app/lan/image_sign.h"
#include "app/cnt_ctrl_app/lan/panel_fw_push.h"
#include "app/cnt_ctrl_app/lan/upgrade_file.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {
std::atomic<uint32_t> gRebootDelayMs{3000};
}

void AppUpgradeSetRebootDelayMs(uint32_t ms)
{
    gRebootDelayMs.store(ms);
}

uint32_t AppUpgradeRebootDelayMs()
{
    return gRebootDelayMs.load();
}

int CtrlAppFwModuleInit()
{
    return PanelFwPushModuleInit();
}

int procServerUpgradeApp(uint32_t len, const char* dataP)
{
    if (dataP == nullptr) return -1;
    const std::string path(dataP, len);
    printf("receive server upgrade app url, len:%ud, url info:%s\n", len, path.c_str());
    if (!DownloadPathAcceptable(path.data(), path.size()) || path.find('\0') != std::string::npos) {
        PrintErrorLine("App download url is not invalid, url:%s\n", path.c_str());
        return -1;
    }
    const std::string url = DownloadServerUrl(path);
    if (url.empty()) {
        PrintErrorLine("App download url has no server, url:%s\n", path.c_str());
        return -1;
    }
    DownloadWithWget(url, UPGRADE_APP_DOWNLOAD_PATH, DOWNLOAD_APP_TIMEOUT_MS, "App upgrade command is:");
    DownloadPrintFile(UPGRADE_APP_DOWNLOAD_PATH);

    UpgradeFileHeader header = {};
    const bool extracted = InitAndLoadUpgradeFile(&header, UPGRADE_APP_DOWNLOAD_PATH) == eOS_TRUE &&
                           GetCentAppFwTarFileFromDownloadFile(&header) == eOS_TRUE;
    ResetUpgradeFileHeader(&header);
    if (!extracted) return -1;
    unlink(board_path(UPGRADE_APP_DOWNLOAD_PATH).c_str());
    printf("get upgrade tar file success, start to tar xvf upgrade  app file\n");
    const bool installed = VerifyAndStripImage(board_path(UPGRADE_APP_TGZ_PATH)) && update_sigma_app_image() == 0;
    unlink(board_path(UPGRADE_APP_TGZ_PATH).c_str());
    if (!installed) return -1;
    VosSleep(AppUpgradeRebootDelayMs());
    sys_action_reboot();
    return 0;
}
