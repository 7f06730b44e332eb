// central_controller: brings the system up in its fixed order and then keeps
// the process alive while the tasks work. It has no orderly stop.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/lan/cnt_lan.h"
#include "app/cnt_ctrl_app/server/cnt_server.h"
#include "app/cnt_ctrl_app/server/http_client.h"
#include "app/main/module_hooks.h"
#include "app/multi_media_app/multi_media.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"
#include "platform/vos/vos.h"

int main(int /*argc*/, char** /*argv*/)
{
    // Lines reach a pipe or a file as they are printed, not at the first flush.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    setvbuf(stderr, nullptr, _IOLBF, 0);
    if (board_root_check() != 0) return EXIT_FAILURE;
    // One controller per board root.
    if (board_instance_lock("central_controller") != 0) return EXIT_FAILURE;
    // A peer that closes a socket must not end the process.
    signal(SIGPIPE, SIG_IGN);

    // Lower modules reach the ones above them through hooks.
    RegisterModuleHooks();

    // No result is examined: a failed step leaves its module out.
    VosInit();
    InitSigmaFirstInfo();
    central_ctrl_init_sys_state();
    CntGpioModuleInit();
    InitTarvoMediaPlayCrtlInfo();
    CtrlPanelSerialModuleInit();
    CtrlUsbToSerialModuleInit();
    CtrlThirdAudioModuleInit();
    CntChargeStubModuleInit();
    CntCtrlAudioModuleInit();
    CntCtrlMgmrModuleInit();
    MqttModuleInit();
    CtrlNetIfModuleInit();
    BrdReceiverModuleInit();
    TelnetModuleInit();
    CtrlAppFwModuleInit();
    // The HTTP library's global set-up, before the tasks that make requests.
    HttpClientInit();
    CtrlFaceAiModuleInit();
    CtrlLocalServerModuleInit();
    CtrlHuaWeiScreenModuleInit();
    LsspdModuleInit();
    board_mkdirs("/opt/log");
    InitSystemLog();

    for (;;) {
        VosSleep(1000);
        fflush(nullptr);
    }
}
