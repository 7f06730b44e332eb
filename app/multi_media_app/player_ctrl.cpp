#include <cstdio>
#include <cstdlib>

#include "app/multi_media_app/multi_media.h"

namespace {

void free_contexts(multi_media_contex_type* ctx[4])
{
    for (int i = 0; i < 4; ++i) {
        free(ctx[i]);
        ctx[i] = nullptr;
    }
}

}  // namespace

eAvOpRet InitTarvoMediaPlayCrtlInfo()
{
    multi_media_contex_type* ctx[4] = {};
    for (auto& c : ctx) {
        c = static_cast<multi_media_contex_type*>(calloc(1, sizeof(multi_media_contex_type)));
        if (c == nullptr) {
            fprintf(stderr, "Unable to allocate context\n");
            free_contexts(ctx);
            return eAV_OP_RET_NO_RESOURCE;
        }
    }
    if (gpRUAP == nullptr) {
        printf("Error Opening DCC! (%s)\n", RMstatusToString(RM_FATALINVALIDPOINTER));
        free_contexts(ctx);
        return eAV_OP_RET_FAILURE;
    }
    for (auto* c : ctx) c->pRUA = gpRUAP;
    gTarvoMediaPlayCtrlInfo.pMainVideoContext = ctx[0];
    gTarvoMediaPlayCtrlInfo.pMainAudioContext = ctx[1];
    gTarvoMediaPlayCtrlInfo.pRunMainVideoContext = ctx[2];
    gTarvoMediaPlayCtrlInfo.pRunMainAudioContext = ctx[3];
    InitSysTimeFromBoard();
    return eAV_OP_RET_SUCCESS;
}
