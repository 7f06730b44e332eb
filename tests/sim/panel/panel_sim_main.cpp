// The panel simulator for a person: links a pseudo-terminal at
// $BOARD_ROOT/dev/ttyS1 (or --link PATH), prints every frame the controller
// sends and takes commands on standard input:
//   report            send a type report        type N     set the type
//   key CODE 1|0      key pressed / released    answer on|off
//   frame HEX...      frame and send a payload  raw HEX... send bytes as they are
//   quit
#include <unistd.h>

#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/sim/panel/panel_sim.h"

static std::vector<uint8_t> parse_hex(std::istringstream& in)
{
    std::vector<uint8_t> out;
    std::string w;
    while (in >> w) out.push_back((uint8_t)strtoul(w.c_str(), nullptr, 16));
    return out;
}

int main(int argc, char** argv)
{
    std::string link;
    int type = 0;
    bool answer = true;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--link") && i + 1 < argc) {
            link = argv[++i];
        } else if (!strcmp(argv[i], "--type") && i + 1 < argc) {
            type = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--silent")) {
            answer = false;
        } else {
            fprintf(stderr, "usage: panel_sim [--link PATH] [--type N] [--silent]\n");
            return 2;
        }
    }
    if (link.empty()) {
        const char* root = getenv("BOARD_ROOT");
        if (root == nullptr || *root == '\0') {
            printf("Error:  BOARD_ROOT is not set\n");
            return 1;
        }
        std::string dev = std::string(root) + "/dev";
        mkdir(dev.c_str(), 0755);
        link = dev + "/ttyS1";
    }
    PanelSim sim(link);
    if (!sim.ok()) {
        fprintf(stderr, "panel_sim: no pseudo-terminal\n");
        return 1;
    }
    sim.set_type((uint8_t)type);
    sim.set_answer_queries(answer);
    sim.set_on_frame([](const std::vector<uint8_t>& p) {
        printf("<< %s\n", PanelSim::hex(p).c_str());
        fflush(stdout);
    });
    printf("panel on %s (linked at %s)\n", sim.slave_name().c_str(), link.c_str());
    fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        if (!(in >> cmd)) continue;
        if (cmd == "quit") break;
        if (cmd == "report") {
            sim.send_type_report();
        } else if (cmd == "type") {
            int t = 0;
            in >> t;
            sim.set_type((uint8_t)t);
        } else if (cmd == "key") {
            int code = 0, pressed = 0;
            in >> code >> pressed;
            sim.send_key((uint8_t)code, pressed != 0);
        } else if (cmd == "answer") {
            std::string v;
            in >> v;
            sim.set_answer_queries(v == "on");
        } else if (cmd == "frame") {
            sim.send_payload(parse_hex(in));
        } else if (cmd == "raw") {
            sim.send_raw(parse_hex(in));
        } else {
            printf("?\n");
        }
        fflush(stdout);
    }
    return 0;
}
