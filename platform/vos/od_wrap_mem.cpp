#include <cstdlib>

#include "platform/vos/vos_internal.h"

void* OdWrap__Alloc(uint32_t size)
{
    void* p = malloc(size);
    if (p == nullptr) {
        OdWrap__Print("OdWrap__Alloc(): malloc() failed: S%u.\n", size);
    }
    return p;
}

void OdWrap__Free(void* p)
{
    free(p);
}
