// Client of the simulated board's control socket.
//   simboard_ctl [-s SOCKET] COMMAND WORDS...   one command, prints the reply
//   simboard_ctl [-s SOCKET]                    one command per line from stdin
// The socket defaults to $BOARD_ROOT/run/simboard.sock. Exit status 1 when a
// reply starts with "ERR", 2 when the socket cannot be reached.
// Examples: simboard_ctl GPIO SET 20 1; simboard_ctl GPIO GET 8; simboard_ctl RTC GET
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int connect_to(const std::string& path)
{
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return -1;
    memcpy(addr.sun_path, path.c_str(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends one line and reads one reply line; false when the link broke.
bool ask(int fd, const std::string& line, std::string* reply)
{
    std::string out = line + "\n";
    if (write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return false;
    reply->clear();
    char c;
    while (read(fd, &c, 1) == 1) {
        if (c == '\n') return true;
        reply->push_back(c);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "-s") == 0) {
        path = argv[2];
        first = 3;
    } else {
        const char* root = getenv("BOARD_ROOT");
        if (root == nullptr || *root == '\0') {
            fprintf(stderr, "Error:  BOARD_ROOT is not set\n");
            return 2;
        }
        path = std::string(root) + "/run/simboard.sock";
    }
    int fd = connect_to(path);
    if (fd < 0) {
        fprintf(stderr, "cannot connect to %s\n", path.c_str());
        return 2;
    }
    int status = 0;
    std::string reply;
    if (first < argc) {
        std::string line;
        for (int i = first; i < argc; ++i) line += (i > first ? " " : "") + std::string(argv[i]);
        if (!ask(fd, line, &reply)) status = 2;
        printf("%s\n", reply.c_str());
        if (reply.rfind("ERR", 0) == 0) status = 1;
    } else {
        for (std::string line; std::getline(std::cin, line);) {
            if (!ask(fd, line, &reply)) {
                status = 2;
                break;
            }
            printf("%s\n", reply.c_str());
            if (reply.rfind("ERR", 0) == 0) status = 1;
        }
    }
    close(fd);
    return status;
}
