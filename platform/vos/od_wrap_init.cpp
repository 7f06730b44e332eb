#include "platform/vos/vos_internal.h"

tOsWrap g_osWrap;

eOdRet OdWrap__Init()
{
    if (MutexCreate(&g_osWrap.globMutex) != eOD_RET_SUCCESS) {
        OdWrap__Print("OdWrap__Init(): MutexCreate() failed for global mutex.");
        return eOD_RET_FAILURE;
    }
    if (MutexCreate(&g_osWrap.gtMutex) != eOD_RET_SUCCESS) {
        OdWrap__Print("OdWrap__Init(): MutexCreate() failed for global task mutex.");
        return eOD_RET_FAILURE;
    }
    if (MutexCreate(&g_osWrap.gqMutex) != eOD_RET_SUCCESS) {
        OdWrap__Print("OdWrap__Init(): MutexCreate() failed for global queue mutex.");
        return eOD_RET_FAILURE;
    }
    if (MutexCreate(&g_osWrap.gsMutex) != eOD_RET_SUCCESS) {
        OdWrap__Print("OdWrap__Init(): MutexCreate() failed for global semaphore mutex.");
        return eOD_RET_FAILURE;
    }
    g_osWrap.bootTimeUs.store(OdWrap__MonoUs());
    return eOD_RET_SUCCESS;
}
