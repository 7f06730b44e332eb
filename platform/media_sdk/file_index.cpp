// File input: the framework opens the played file's index and lite index
// the options ask for and hands them to the plug-in, which takes them over
// (and closes them); whatever it left is closed after the run.
#include "platform/media_sdk/lite_index.h"
#include "platform/media_sdk/rmfp_internal.h"
#include "platform/media_sdk/sdk_internal.h"

namespace sdk {

void open_file_indexes(struct RMLibPlayHandle* h)
{
    const RMascii* path = h->demux_options.index_file_name;
    if (h->file == nullptr || path == nullptr) return;
    RMMpegSystemIndex* index = nullptr;
    if (RMMpegSystemIndex_open_file(path, &index) != RM_OK) return;  // played without an index
    h->pIndexHandle = index;
    if (h->playback_options.liteindex_enable && RMLiteIndex_open(index, &h->pLiteIndexHandle) != RM_OK) {
        h->pLiteIndexHandle = nullptr;
    }
}

void close_file_indexes(struct RMLibPlayHandle* h)
{
    if (h->pLiteIndexHandle != nullptr) RMLiteIndex_close(h->pLiteIndexHandle);
    h->pLiteIndexHandle = nullptr;
    if (h->pIndexHandle != nullptr) RMMpegSystemIndex_close(h->pIndexHandle);
    h->pIndexHandle = nullptr;
}

}  // namespace sdk
