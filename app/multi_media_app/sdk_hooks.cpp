#include <cstring>

#include "app/multi_media_app/multi_media.h"

extern "C" void* RMMemset(void* buffer, int32_t fill, size_t length)
{
    return memset(buffer, fill & 0xff, length);
}
