// The RS485 sensor simulator for a person: links a pseudo-terminal at
// $BOARD_ROOT/dev/ttyUSB0 (the USB-serial adapter plugged in; --link PATH
// elsewhere) and plays up to eight Modbus RTU sensors on it, printing each
// request with the line speed and stop bits seen and each answer.
//   modbus_sim [--link PATH] [--sensor ADDR:MAKER:ROW[:W0,W1,...]]...
// Register words are hexadecimal. Commands on standard input:
//   sensor ADDR MAKER ROW [W0 W1 ...]   add or replace a sensor
//   answer normal|silent|badcrc|burst [N]
//   quit
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "tests/sim/modbus/modbus_sim.h"

namespace {

// The type a signal handler may write; the main loop tests it on each round.
volatile sig_atomic_t g_stop = 0;
void on_signal(int)
{
    g_stop = 1;
}

// Serves both the --sensor option and the sensor command, since colons and commas become spaces.
// "1:1:3:0292,00FA" turns into "1 1 3 0292 00FA": address 1, maker 1, row 3 in decimal, then the
// registers 0x0292 and 0x00FA in hexadecimal.
bool parse_sensor(const std::string& arg, ModbusSimSensor* s)
{
    std::string text = arg;
    for (char& c : text) {
        if (c == ':' || c == ',') c = ' ';
    }
    std::istringstream in(text);
    unsigned addr = 0, maker = 0, row = 0;
    // The range is checked on the wide values, because the casts below would cut 257 down to 1.
    if (!(in >> addr >> maker >> row) || addr > 255 || maker > 255 || row > 255) return false;
    s->addr = static_cast<uint8_t>(addr);
    s->maker = static_cast<uint8_t>(maker);
    s->row = static_cast<uint8_t>(row);
    // Registers are optional; without them the sensor answers with zeros.
    s->regs.clear();
    std::string w;
    while (in >> w) s->regs.push_back(static_cast<uint16_t>(strtoul(w.c_str(), nullptr, 16)));
    return true;
}

void command(ModbusSim& sim, const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "sensor") {
        ModbusSimSensor s;
        std::string rest;
        // Takes the rest of the line unsplit; its leading space is skipped when the numbers are
        // read.
        std::getline(in, rest);
        // The same message covers a malformed line and a new sensor refused because the bus is
        // full.
        if (!parse_sensor(rest, &s) || !sim.set_sensor(s)) printf("ERR sensor ADDR MAKER ROW [W...]\n");
    } else if (verb == "answer") {
        std::string how;
        // Stays 300 when the line ends after the mode, because the second extraction then fails
        // without storing anything.
        size_t n = 300;
        in >> how >> n;
        if (how == "normal") {
            sim.set_answer(ModbusSim::Answer::kNormal);
        } else if (how == "silent") {
            sim.set_answer(ModbusSim::Answer::kSilent);
        } else if (how == "badcrc") {
            sim.set_answer(ModbusSim::Answer::kBadCrc);
        } else if (how == "burst") {
            sim.set_answer(ModbusSim::Answer::kBurst, n);
        } else {
            printf("ERR answer normal|silent|badcrc|burst [N]\n");
        }
    } else if (verb == "quit") {
        // Ends the main loop the same way a signal does.
        g_stop = 1;
    } else if (!verb.empty()) {
        printf("commands: sensor ADDR MAKER ROW [W...] | answer normal|silent|badcrc|burst [N] | quit\n");
    }
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string link;
    std::vector<ModbusSimSensor> sensors;
    for (int i = 1; i < argc; i++) {
        // Made anew for each argument, so no values carry over from one sensor to the next.
        ModbusSimSensor s;
        if (!strcmp(argv[i], "--link") && i + 1 < argc) {
            link = argv[++i];
        } else if (!strcmp(argv[i], "--sensor") && i + 1 < argc && parse_sensor(argv[++i], &s)) {
            sensors.push_back(s);
        } else {
            fprintf(stderr, "usage: modbus_sim [--link PATH] [--sensor ADDR:MAKER:ROW[:W0,W1,...]]...\n");
            return 2;
        }
    }
    if (link.empty()) {
        const char* root = getenv("BOARD_ROOT");
        if (root == nullptr || *root == '\0') {
            printf("Error:  BOARD_ROOT is not set\n");
            return 1;
        }
        link = std::string(root) + "/dev/ttyUSB0";
    }
    ModbusSim sim(link);
    if (!sim.ok()) {
        fprintf(stderr, "modbus_sim: no pseudo-terminal\n");
        return 1;
    }
    for (const ModbusSimSensor& s : sensors) sim.set_sensor(s);
    // With these handlers the loop ends and main() returns normally, which runs the simulator's
    // destructor and removes the link. The default action would kill the process and leave the
    // link behind.
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    printf("sensors on %s\n", link.c_str());
    fflush(stdout);
    // The number of log lines already shown. The log only grows, so this is also the index of the
    // next line to print.
    size_t printed = 0;
    // Input can arrive in pieces that end in the middle of a line; the rest is kept here until its
    // newline comes.
    std::string pending;
    bool inputOpen = true;
    while (!g_stop) {
        struct pollfd p = {0, POLLIN, 0};
        // The 50 ms limit lets new log lines appear while nobody types.
        if (inputOpen && poll(&p, 1, 50) > 0) {
            char buf[256];
            const ssize_t n = read(0, buf, sizeof buf);
            if (n <= 0) {
                inputOpen = false;  // keep playing without commands
            } else {
                pending.append(buf, static_cast<size_t>(n));
                // Runs each complete line and then erases it with its newline, so one read may
                // carry several commands.
                for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
                    command(sim, pending.substr(0, nl));
                }
            }
        } else if (!inputOpen) {
            // Takes over the pacing once input has ended; otherwise the loop would spin.
            usleep(50000);
        }
        const std::vector<std::string> lines = sim.log();
        for (; printed < lines.size(); ++printed) printf("%s\n", lines[printed].c_str());
        fflush(stdout);
    }
    return 0;
}
