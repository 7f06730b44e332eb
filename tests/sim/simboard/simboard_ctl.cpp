// Client of the simulated board's control socket.
//   simboard_ctl [-s SOCKET] COMMAND WORDS...   one command, prints the reply
//   simboard_ctl [-s SOCKET]                    one command per line from stdin
//   simboard_ctl help                           the commands and their arguments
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

const char kHelp[] =
    "usage: simboard_ctl [-s SOCKET] COMMAND...   (or commands on standard input, one a line)\n"
    "The socket is $BOARD_ROOT/run/simboard.sock unless -s names one.\n"
    "\n"
    "  GPIO GET n | GPIO SET n 0|1 | GPIO HISTORY n   box GPIO n (0..31): read, drive an input, changes\n"
    "  PIN GET p | PIN SET p 0|1 | PIN HISTORY p      processor pin p (0..73)\n"
    "  REG GET addr                                   register at hex address addr\n"
    "  I2C LOG bus addr                               transfers seen by a device (bus 0|1, hex 8-bit addr)\n"
    "  I2C FAIL bus addr n                            the device fails its next n transfers\n"
    "  I2C ABSENT bus addr 0|1                        the device stops / starts answering\n"
    "  I2C COLLISIONS bus                             transfers that overlapped on the bus\n"
    "  LOG CLEAR                                      clear the register, pin and I2C logs\n"
    "  RTC GET | RTC SET YYYY-MM-DD HH:MM:SS          clock chip\n"
    "  PT2314 GET A|B                                 bytes the audio processor received\n"
    "  HDMI SIGNAL port 0|1 | HDMI EDID port          HDMI switch receive port 0..3\n"
    "  HDMI CORRUPT n | HDMI REG r                    damage the next n EDID reads; a switch register (hex)\n"
    "  UART LIST                                      serial ports and whether a peer is attached\n"
    "  CONF key value                                 any board.conf setting (hw_version, gpio.N, rtc, mac, ...)\n"
    "\n"
    "Main outputs: 8 projector power, 9/10 screen up/down, 11/12 device power (PC, LCD), 13 run LED,\n"
    "14 main amplifier / decoder (door lock on boards 3, 5), 15 power amplifier, 16 broadcast audio, 17 electric "
    "lock.\n"
    "Main inputs: 18 broadcast audio, 20 lock, 24 IP reset key, 25..28 board version, 29 PC power,\n"
    "30 lock (new boards), 31 external audio.\n"
    "Replies: a value, OK, or ERR and what was wrong. Exit status 1 after an ERR, 2 without the socket.\n";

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
    if (argc == 2 && (strcmp(argv[1], "help") == 0 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
        fputs(kHelp, stdout);
        return 0;
    }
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
        fprintf(stderr, "cannot connect to %s (is central_controller running on this board root?)\n", path.c_str());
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
            if (line == "help") {
                fputs(kHelp, stdout);
                continue;
            }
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
