// The charging-stand simulator for people and scripts: plays the stand on
// the simulated board's USB socket ($BOARD_ROOT/run/chargestub.sock, or
// --sock PATH), prints every packet the controller sends ("<< HEX"), its
// connections ("-- opened N", "-- closed") and takes commands on standard
// input (see "help").
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sim/charge_stub/charge_stub_sim.h"
#include "tests/sim/panel/panel_sim.h"

namespace {

const char kHelp[] =
    "commands:\n"
    "  plug | unplug       attach / detach the stand\n"
    "  silent on|off       stop / resume the idle packets (7E 7E every 500 ms)\n"
    "  fail on|off         fail every transfer (each connection closed at once)\n"
    "  frame HEX...        frame a payload (N, command, data) and send it in one packet\n"
    "  raw HEX... [| HEX...]  send bytes as they are, one packet per '|'-separated group\n"
    "  clear               forget the packets received\n"
    "  help | quit\n";

// Input replies and simulator callbacks can print from different threads; this lock keeps their
// lines whole.
std::mutex g_print;

void say(const std::string& line)
{
    std::lock_guard<std::mutex> lk(g_print);
    printf("%s\n", line.c_str());
    // Without the flush, a script reading through a pipe would get the lines only when the buffer
    // fills.
    fflush(stdout);
}

// Hex words into packets split at '|'; false on a bad word.
bool parse_packets(std::istringstream& in, std::vector<std::vector<uint8_t>>* out)
{
    // Starts with one empty packet for the words to go into; each '|' opens another. "7E 01 | 02"
    // gives {7E, 01} and {02}, and no words at all give one empty packet.
    out->assign(1, {});
    std::string w;
    while (in >> w) {
        if (w == "|") {
            out->push_back({});
            continue;
        }
        char* end = nullptr;
        unsigned long v = strtoul(w.c_str(), &end, 16);
        // The word must be hex to its last character and fit in a byte: "7G" stops at the G and
        // "100" is 256, so both are refused.
        if (*end != '\0' || v > 0xFF) return false;
        out->back().push_back(static_cast<uint8_t>(v));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--sock" && i + 1 < argc) {
            path = argv[++i];
        } else {
            fprintf(stderr, "usage: charge_stub_sim [--sock PATH]\n%s", kHelp);
            return 2;
        }
    }
    if (path.empty()) {
        const char* root = getenv("BOARD_ROOT");
        // An empty value counts as unset; otherwise the path would become /run/chargestub.sock,
        // outside any simulated board.
        if (root == nullptr || *root == '\0') {
            fprintf(stderr, "Error:  BOARD_ROOT is not set\n");
            return 2;
        }
        path = std::string(root) + "/run/chargestub.sock";
    }
    ChargeStubSim sim(path);
    // Both callbacks are set before plug, so the first connection and its packets are printed too.
    // The simulator counts a connection before it reports "opened", so the number printed includes
    // the new one.
    sim.set_on_packet([](const std::vector<uint8_t>& p) { say("<< " + PanelSim::hex(p)); });
    sim.set_on_event(
        [&](const std::string& e) { say(e == "opened" ? "-- opened " + std::to_string(sim.opens()) : "-- " + e); });
    if (!sim.plug()) {
        fprintf(stderr, "Error:  cannot listen on %s\n", path.c_str());
        return 1;
    }
    say("-- plugged " + path);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd, arg;
        in >> cmd;
        std::vector<std::vector<uint8_t>> pk;
        if (cmd == "plug") {
            say(sim.plug() ? "-- plugged" : "-- cannot plug");
        } else if (cmd == "unplug") {
            sim.unplug();
            say("-- unplugged");
        } else if ((cmd == "silent" || cmd == "fail") && (in >> arg) && (arg == "on" || arg == "off")) {
            // The condition has already read and checked the argument, so only "on" or "off" gets
            // here.
            if (cmd == "silent") sim.set_silent(arg == "on");
            if (cmd == "fail") sim.set_fail(arg == "on");
        } else if (cmd == "frame" && parse_packets(in, &pk) && pk.size() == 1) {
            // A payload is one group, so a '|' in a frame command is refused and ends in the
            // unknown-command reply.
            if (!sim.send_payload(pk[0])) say("-- not connected");
        } else if (cmd == "raw" && parse_packets(in, &pk)) {
            for (const auto& p : pk) {
                if (!sim.send(p)) say("-- not connected");
            }
        } else if (cmd == "clear") {
            sim.clear();
        } else if (cmd == "quit") {
            // Leaving the loop, here or at end of input, destroys sim, which stops its thread and
            // removes the socket file.
            break;
        } else if (!cmd.empty()) {
            // Known commands with refused arguments, such as "fail maybe", also land here; a blank
            // line gets no reply.
            say(cmd == "help" ? std::string(kHelp) : "-- unknown command (help)");
        }
    }
    return 0;
}
