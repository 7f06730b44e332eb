// Helpers of the CGI tests: running a CGI program with a request, catching
// settings datagrams on 127.0.0.1:8306, and building record images by offset.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The built CGI program of that name.
inline std::string cgi_program(const std::string& name)
{
    const char* bin = std::getenv("CC_BINARY_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/bin/cgi/" + name;
}

struct CgiRun {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a program with only the given environment, body on standard input;
// its standard error is kept and also copied to the test's.
// The body is fed while the output is read, so a program that stops reading
// early (or never starts) cannot stall the run.
inline CgiRun run_program(const std::string& path, const std::map<std::string, std::string>& env,
                          const std::string& body = std::string())
{
    CgiRun r;
    int in[2];
    int out[2];
    int err[2];
    // Standard input is a socket: a send to a program that has stopped
    // reading fails with EPIPE instead of ending the test with SIGPIPE.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
        pipe2(err, O_CLOEXEC) != 0) {
        return r;
    }
    std::vector<std::string> envText;
    for (const auto& kv : env) envText.push_back(kv.first + "=" + kv.second);
    std::vector<char*> envp;
    for (std::string& s : envText) envp.push_back(&s[0]);
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        execve(path.c_str(), argv, envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    int toChild = in[1];
    size_t sent = 0;
    if (body.empty()) {
        close(toChild);
        toChild = -1;
    }
    int fromChild[2] = {out[0], err[0]};
    std::string* into[2] = {&r.out, &r.err};
    while (toChild >= 0 || fromChild[0] >= 0 || fromChild[1] >= 0) {
        pollfd p[3] = {{toChild, POLLOUT, 0}, {fromChild[0], POLLIN, 0}, {fromChild[1], POLLIN, 0}};
        if (poll(p, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (toChild >= 0 && p[0].revents != 0) {
            ssize_t n = send(toChild, body.data() + sent, body.size() - sent, MSG_NOSIGNAL);
            if (n > 0) sent += static_cast<size_t>(n);
            if ((n < 0 && errno != EAGAIN) || sent == body.size()) {
                close(toChild);
                toChild = -1;
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (fromChild[i] < 0 || p[i + 1].revents == 0) continue;
            char buf[4096];
            ssize_t n = read(fromChild[i], buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fromChild[i]);
                fromChild[i] = -1;
            }
        }
    }
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    // Shown too, so that a sanitizer's report stays visible.
    std::fwrite(r.err.data(), 1, r.err.size(), stderr);
    return r;
}

// A GET request to a CGI program of the build, on the board root.
inline CgiRun run_cgi_get(const std::string& name, const std::string& boardRoot, const std::string& query)
{
    return run_program(cgi_program(name), {{"BOARD_ROOT", boardRoot},
                                           {"GATEWAY_INTERFACE", "CGI/1.1"},
                                           {"REQUEST_METHOD", "GET"},
                                           {"QUERY_STRING", query},
                                           {"CGI_TEST_SLEEP_MS", "0"}});
}

// Stands in for the main program: receives settings datagrams on
// 127.0.0.1:8306 (inside the test's own network namespace).
class DatagramSink {
   public:
    DatagramSink()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(8306);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~DatagramSink() { close(fd_); }
    DatagramSink(const DatagramSink&) = delete;
    DatagramSink& operator=(const DatagramSink&) = delete;

    bool bound() const { return bound_; }

    // Every datagram that arrives until none came for quiet_ms.
    std::vector<std::string> drain(int quiet_ms = 300)
    {
        std::vector<std::string> got;
        pollfd p{fd_, POLLIN, 0};
        while (poll(&p, 1, quiet_ms) == 1) {
            char buf[2048];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n < 0) break;
            got.emplace_back(buf, static_cast<size_t>(n));
        }
        return got;
    }

   private:
    int fd_ = -1;
    bool bound_ = false;
};

// A record image built by offset, independent of the record structs.
class Image {
   public:
    explicit Image(size_t size) : b_(size, '\0') {}
    Image& u8(size_t at, uint8_t v)
    {
        b_.at(at) = static_cast<char>(v);
        return *this;
    }
    Image& u32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) u8(at + i, static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Image& bytes(size_t at, const std::string& s)
    {
        b_.replace(at, s.size(), s);
        return *this;
    }
    // A command slot: the count, then the bytes.
    Image& slot(size_t at, const std::vector<uint8_t>& cmd)
    {
        u8(at, static_cast<uint8_t>(cmd.size()));
        for (size_t i = 0; i < cmd.size(); ++i) u8(at + 1 + i, cmd[i]);
        return *this;
    }
    const std::string& str() const { return b_; }

   private:
    std::string b_;
};

// Bytes as spaced hexadecimal, for readable mismatches.
inline std::string hex_of(const std::string& s)
{
    static const char d[] = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : s) {
        h += d[c >> 4];
        h += d[c & 15];
        h += ' ';
    }
    return h;
}
