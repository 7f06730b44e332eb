// A request from the face camera: the bytes written whole into one end of a
// socket pair (then closed for writing), the other end served by the
// connection handler as the accept loop would.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "app/cnt_ctrl_app/devices/camera_rcv.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What a socket pair holds without a reader.
    if (size > 100000) return 0;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) std::abort();
    int buf = 1 << 20;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
    setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(sv[0], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(sv[0], SHUT_WR);
    CameraHttpReqProc(sv[1]);  // closes sv[1]
    close(sv[0]);
    return 0;
}
