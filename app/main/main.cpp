// central_controller: brings the system up in its fixed order and then keeps
// the process alive while the tasks work. It has no orderly stop.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/lan/cnt_lan.h"
#include "app/cnt_ctrl_app/server/cnt_server.h"
#include "app/main/module_hooks.h"
#include "app/multi_media_app/multi_media.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"
#include "platform/vos/vos.h"

int main(int /*argc*/, char** /*argv*/)
{
    if (board_root_check() != 0) return EXIT_FAILURE;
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
