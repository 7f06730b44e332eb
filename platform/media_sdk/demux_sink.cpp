// Decoder sinks: each PID's elementary stream as a file under the board's
// run folder, with its byte count and last PTS kept on the output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/media_sdk/demux_internal.h"
#include "platform/sys/sys.h"

namespace sdk {

void sink_write(DCCDemuxOutput* out, RMuint16 pid, const RMuint8* data, RMuint32 size)
{
    if (out->sinkPath.empty()) {
        mkdir(board_path("/run").c_str(), 0755);
        out->sinkPath =
            board_path("/run/demux" + std::to_string(out->task->moduleId >> 8) + "_pid" + std::to_string(pid) + ".es");
        out->sinkFd = open(out->sinkPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    out->bytes += size;
    while (out->sinkFd >= 0 && size > 0) {
        ssize_t n = write(out->sinkFd, data, size);
        if (n <= 0) break;
        data += n;
        size -= static_cast<RMuint32>(n);
    }
}

void sink_close(DCCDemuxOutput* out)
{
    if (out->sinkFd >= 0) close(out->sinkFd);
    out->sinkFd = -1;
}

}  // namespace sdk
