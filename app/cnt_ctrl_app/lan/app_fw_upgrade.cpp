// The server's application upgrade.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "app/cnt_ctrl_app/lan/app_install.h"
#include "app/cnt_ctrl_app/lan/app_upgrade.h"
#include "app/cnt_ctrl_app/lan/cnt_lan.h"
#include "app/cnt_ctrl_app/lan/download_tool.h"
#include "app/cnt_ctrl_app/lan/image_sign.h"
#include "app/cnt_ctrl_app/lan/install_lock.h"
#include "app/cnt_ctrl_app/lan/panel_fw_push.h"
#include "app/cnt_ctrl_app/lan/private_file.h"
#include "app/cnt_ctrl_app/lan/upgrade_file.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {
// Carries out an application upgrade sent by the server, from URL path to reboot, on the caller's
// thread. The path is checked and turned into a URL, the container is downloaded, the tar package
// is taken out of it, and the package is verified, stripped and installed. A failed step returns
// -1 before any later step can touch the installed application. The install lock is held from
// before the download until the function returns.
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
    // The string holds exactly len bytes, so it can contain a NUL; that is refused because c_str()
    // users would see a shorter path than the one checked.
    if (!DownloadPathAcceptable(path.data(), path.size()) || path.find('\0') != std::string::npos) {
        PrintErrorLine("App download url is not invalid, url:%s\n", path.c_str());
        return -1;
    }
    const std::string url = DownloadServerUrl(path);
    if (url.empty()) {
        PrintErrorLine("App download url has no server, url:%s\n", path.c_str());
        return -1;
    }
    // The whole upgrade, download included, counts as one install.
    const std::unique_lock<std::mutex> installing = InstallLockWait();
    PrivateFile container;
    if (!container.create(UPGRADE_APP_DOWNLOAD_STEM)) return -1;
    // The download's result is not used here; loading the header and extracting the package decide
    // whether to go on.
    DownloadWithWget(url, container.board().c_str(), DOWNLOAD_APP_TIMEOUT_MS, "App upgrade command is:");
    DownloadPrintFile(container.board().c_str());

    PrivateFile pkg;
    UpgradeFileHeader header = {};
    // The order matters: the package file must exist before its descriptor is passed on, and the
    // header must be loaded before extraction uses it.
    const bool extracted = pkg.create(UPGRADE_APP_TGZ_STEM) &&
                           InitAndLoadUpgradeFile(&header, container.board().c_str()) == eOS_TRUE &&
                           GetCentAppFwTarFileFromDownloadFile(&header, pkg.fd()) == eOS_TRUE;
    // Runs after success and failure alike, ahead of the early return.
    ResetUpgradeFileHeader(&header);
    container.reset();
    if (!extracted) return -1;
    printf("get upgrade tar file success, start to tar xvf upgrade  app file\n");
    // The && keeps a package that fails verification from being unpacked.
    const bool installed =
        VerifyAndStripImageFd(pkg.fd(), pkg.board(), ImageKind::App) && update_sigma_app_image(pkg.host()) == 0;
    pkg.reset();
    if (!installed) return -1;
    // The install lock is still held during this pause, so no waiting upgrade starts before the
    // reboot is requested.
    VosSleep(AppUpgradeRebootDelayMs());
    sys_action_reboot();
    return 0;
}
