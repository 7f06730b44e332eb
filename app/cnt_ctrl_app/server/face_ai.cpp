#include "app/cnt_ctrl_app/server/cnt_server.h"

// Not built yet: the face-AI task does not run.
int CtrlFaceAiModuleInit()
{
    return 0;
}
