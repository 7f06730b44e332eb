// Face-camera receiver: the accept loop and one detached thread per
// connection.
#include "app/cnt_ctrl_app/devices/camera_rcv.h"

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/cnt_ctrl_app/devices/camera_conns.h"
#include "app/cnt_ctrl_app/devices/device_hooks.h"
#include "lib/sys_services/sys_services.h"
#include "platform/vos/vos.h"

namespace {

constexpr int kRequestLineMax = 1024;
constexpr int kMethodMax = 255;
constexpr int kListenBacklog = 5;
constexpr uint32_t kBindRetryMs = 2000;

std::atomic<int> gThreads{0};

// Never destroyed: detached connection threads may still end after exit.
CameraConns& conns()
{
    static auto* table = new CameraConns(CAMERA_CONN_MAX, std::chrono::seconds(CAMERA_REQUEST_DEADLINE_S));
    return *table;
}

// Ends a served connection: out of the table, then closed.
class ConnSlot {
   public:
    explicit ConnSlot(int fd) : fd_(fd) {}
    ~ConnSlot()
    {
        conns().Release(fd_);
        close(fd_);
    }
    ConnSlot(const ConnSlot&) = delete;
    ConnSlot& operator=(const ConnSlot&) = delete;

   private:
    int fd_;
};

bool recv_exact(int fd, char* buf, long len)
{
    long got = 0;
    while (got < len) {
        ssize_t n = recv(fd, buf + got, static_cast<size_t>(len - got), 0);
        if (n > 0) {
            got += n;
        } else if (!(n < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

// Header lines up to the empty one: the body length, 0 when none was given,
// -1 when the request is refused (printed).
long read_headers(int fd)
{
    long length = 0;
    char line[kRequestLineMax];
    for (int i = 0;; i++) {
        int n = get_line(fd, line, sizeof line);
        if (n <= 0 || strcmp(line, "\n") == 0) return length;
        if (i >= CAMERA_HEADER_LINES_MAX) {
            PrintErrorLine("camera request has more than %d header lines\n", CAMERA_HEADER_LINES_MAX);
            return -1;
        }
        long v = CameraContentLength(line);
        if (v < 0) {
            PrintErrorLine("camera request Content-Length is not 1 to %ld\n", CAMERA_BODY_MAX);
            return -1;
        }
        if (v > 0) length = v;
    }
}

void* conn_thread(void* arg)
{
    pthread_detach(pthread_self());
    CameraHttpReqProc(static_cast<int>(reinterpret_cast<intptr_t>(arg)));
    gThreads.fetch_sub(1);
    return nullptr;
}

// Serves an accepted connection in a thread of its own, or closes it.
void serve(int c)
{
    if (gThreads.fetch_add(1) >= CAMERA_THREADS_MAX) {
        gThreads.fetch_sub(1);
        close(c);
        return;
    }
    conns().Admit(c, CameraConns::Clock::now());
    pthread_t t;
    if (pthread_create(&t, nullptr, conn_thread, reinterpret_cast<void*>(static_cast<intptr_t>(c))) != 0) {
        PrintErrorLine("pthread_create error\n");
        conns().Release(c);
        gThreads.fetch_sub(1);
        close(c);
    }
}

}  // namespace

int get_line(int sock, char* buf, int size)
{
    int i = 0;
    char c = '\0';
    while (i < size - 1 && c != '\n') {
        ssize_t n = recv(sock, &c, 1, 0);
        if (n <= 0) break;
        if (c == '\r') {
            n = recv(sock, &c, 1, MSG_PEEK);
            if (n > 0 && c == '\n') {
                recv(sock, &c, 1, 0);
            } else {
                c = '\n';
            }
        }
        buf[i++] = c;
    }
    buf[i] = '\0';
    return i;
}

long CameraContentLength(const char* line)
{
    static const char kName[] = "Content-Length:";
    if (strncasecmp(line, kName, sizeof kName - 1) != 0) return 0;
    const char* p = line + sizeof kName - 1;
    while (*p == ' ' || *p == '\t') p++;
    if (!isdigit(static_cast<unsigned char>(*p))) return -1;
    long v = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + (*p++ - '0');
        if (v > CAMERA_BODY_MAX) return -1;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
    if (*p != '\0' || v < 1) return -1;
    return v;
}

bool CameraFirstFace(const char* body, std::string* face)
{
    const char* p = strstr(body, "type");
    if (p == nullptr) return false;
    p = strchr(p + 4, ':');
    if (p == nullptr) return false;
    char* end = nullptr;
    long type = strtol(p + 1, &end, 10);
    if (end == p + 1 || (type != 0 && type != 1)) return false;
    p = strstr(end, "faces");
    if (p == nullptr) return false;
    p = strchr(p + 5, '[');
    if (p == nullptr) return false;
    const char* open = strchr(p + 1, '"');
    if (open == nullptr) return false;
    const char* close = strchr(open + 1, '"');
    if (close == nullptr) return false;
    face->assign(open + 1, close);
    return true;
}

void CameraHttpReqProc(int clientFd)
{
    ConnSlot slot(clientFd);
    // Backstop: the accept loop shuts the connection down at its deadline.
    timeval tv{CAMERA_REQUEST_DEADLINE_S, 0};
    setsockopt(clientFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char line[kRequestLineMax];
    get_line(clientFd, line, sizeof line);
    char method[kMethodMax] = {};
    size_t m = 0;
    while (m < sizeof method - 1 && line[m] != '\0' && !isspace(static_cast<unsigned char>(line[m]))) {
        method[m] = line[m];
        m++;
    }
    if (strcasecmp(method, "POST") != 0) {
        PrintErrorLine("the http is not POST request\n");
        return;
    }
    long length = read_headers(clientFd);
    if (length <= 0) return;
    std::unique_ptr<char[]> body(new (std::nothrow) char[length + 1]);
    if (!body) return;
    if (!recv_exact(clientFd, body.get(), length)) {
        PrintErrorLine("rcv data errro\n");
        return;
    }
    body[length] = '\0';
    std::string face;
    if (!CameraFirstFace(body.get(), &face)) return;
    up::PostCameraFaceToFaceAi(face.c_str(), static_cast<uint32_t>(face.size() + 1));
}

void* CameraImageHttpRcvTask(void* argP)
{
    (void)argP;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        PrintErrorLine("socket\n");
        return nullptr;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(CAMERA_HTTP_PORT);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bool told = false;
    while (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (!told) PrintErrorLine("bind camera port %d failed, retrying every 2 s\n", CAMERA_HTTP_PORT);
        told = true;
        VosSleep(kBindRetryMs);
    }
    if (listen(fd, kListenBacklog) != 0) PrintErrorLine("listen error\n");
    printf("httpd running on port %d\n", CAMERA_HTTP_PORT);
    for (;;) {
        // Wait for a connection or the next request deadline.
        pollfd p{fd, POLLIN, 0};
        int wait = static_cast<int>(conns().Expire(CameraConns::Clock::now()).count());
        if (poll(&p, 1, wait) <= 0) continue;
        int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
            PrintErrorLine("accept\n");
            VosSleep(1000);
            continue;
        }
        serve(c);
    }
    return nullptr;
}
