// The panel simulator for a person. By default it attaches to the simulated
// board's panel port ($BOARD_ROOT/dev/ttyS1, through
// $BOARD_ROOT/run/uart/ttyS1.sock), waiting for the board when the controller
// is not running yet and again after it ends; with --link PATH it plays the
// panel on a pseudo-terminal of its own linked at PATH. When it attaches it
// sends a type report (the link goes to 115200 only after one). It prints
// what the controller sends ("<<") and what it sends itself (">>"), decoded,
// and takes the commands listed by "help" on standard input.
#include <unistd.h>

#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "app/cnt_ctrl_app/devices/panel_keys.h"
#include "tests/sim/panel/panel_decode.h"
#include "tests/sim/panel/panel_sim.h"
#include "tests/sim/panel/pn532_sim.h"
#include "tests/sim/uart/uart_attach.h"

namespace {

// Kept by hand alongside run_command(), which is where the commands are really parsed; change both
// together.
const char kHelp[] =
    "commands:\n"
    "  report            send a type report (needed before the link goes to 115200)\n"
    "  type N            set the type reported: 0 no LCD, 1 LCD, 2 recorder panel, 3, 4\n"
    "  key CODE 1|0      press / release key CODE (3 = power; hold it about a second; codes below)\n"
    "  answer on|off     answer the controller's type queries by itself (default on)\n"
    "  queries on|off    show the once-a-second queries and their answers (default off)\n"
    "  frame HEX...      frame and send a payload: N, command, data (e.g. frame 02 80 01)\n"
    "  raw HEX...        send bytes as they are, without framing\n"
    "  card HEX...|none  cards at the PN532 reader: bytes of one UID (card 00 00 01 02), or one\n"
    "                    UID per word for several (card 00000102 11223344); none empties the field\n"
    "  pn532 on|off|mute the PN532 answers / is missing / acknowledges but never answers\n"
    "  pn532 split N     each PN532 answer comes back in N 0x84 commands\n"
    "  help              this list\n"
    "  quit              leave (the port is given back to the board)\n";

// The key codes as the controller maps them on the simulated board (a V3.0
// box, the screen keys off), three to a line.
std::string key_codes()
{
    std::string out = "key codes (key CODE 1, then key CODE 0):\n";
    int column = 0;
    for (uint32_t code = KEY_VAL_1; code <= KEY_VAL_MAX; code++) {
        const int type = PanelKeyTypeOf(code, CNT_ARCH_TYPE_NEW_V30_VTX, false);
        // Codes without a key type are skipped and take no place in the row.
        if (type < 0) continue;
        char cell[40];
        snprintf(cell, sizeof cell, "%4u %-26s", code, PanelKeyTypeName(static_cast<ePanelKeyType>(type)));
        out += cell;
        // Counts cells printed, not codes tried. The padding of the last cell is trimmed before
        // the line ends.
        if (++column % 3 == 0) {
            out.erase(out.find_last_not_of(' ') + 1);
            out += "\n";
        }
    }
    // Trims an unfinished last row. After a full row the text already ends in a newline, so
    // nothing is erased and none is added: 7 cells need the extra newline, 6 don't.
    out.erase(out.find_last_not_of(' ') + 1);
    if (column % 3 != 0) out += "\n";
    return out;
}

// Settings from the command line. An empty link means attaching to the board's port; report says
// whether start() sends a type report.
struct Options {
    std::string link;
    int type = 0;
    bool answer = true;
    bool report = true;
};

// Shared by the command loop, the attaching thread and the simulator's thread, so their lines
// don't mix on standard output.
std::mutex g_printMutex;
std::atomic<bool> g_showQueries{false};

void say(const std::string& line)
{
    std::lock_guard<std::mutex> lk(g_printMutex);
    printf("%s\n", line.c_str());
    // Output to a pipe is block-buffered, so without the flush a reader there would see lines
    // late.
    fflush(stdout);
}

// The same test that PanelSim::on_payload() uses to decide on an answer; the two must agree or the
// wrong lines get hidden.
bool is_query(const std::vector<uint8_t>& p)
{
    return p.size() == 2 && p[0] == 0x01 && p[1] == 0x00;
}

bool is_type_report(const std::vector<uint8_t>& p)
{
    return p.size() >= 2 && p[1] == 0x80;
}

void show(const char* dir, const std::vector<uint8_t>& p)
{
    // 03 02 05 01 from the controller prints as "<< LED 5 = 1   [03 02 05 01]".
    say(std::string(dir) + " " + panel_decode(p) + "   [" + PanelSim::hex(p) + "]");
}

const char* speed_name(speed_t s)
{
    // speed_t holds a termios constant, which need not equal the baud rate, so it is matched and
    // not printed as a number.
    switch (s) {
    case B19200:
        return "19200";
    case B115200:
        return "115200";
    case B9600:
        return "9600";
    default:
        return "another speed";
    }
}

// The panel now playing, replaced when the board comes and goes.
class Panel {
   public:
    explicit Panel(const Options& o) : opt_(o) {}

    // Gives a new simulator the current settings and callbacks, then makes it the one that with()
    // reaches. The callbacks go in before the type report is sent, so that report is printed too.
    void start(std::unique_ptr<PanelSim> sim)
    {
        sim->set_type(static_cast<uint8_t>(type_.load()));
        sim->set_answer_queries(answer_.load());
        // Links a query to its answer across the two callbacks, which share ownership of it. Each
        // simulator gets its own flag, so nothing carries over from an earlier attachment.
        auto lastWasQuery = std::make_shared<std::atomic<bool>>(false);
        // The frame callback runs on the simulator's own thread, which the destructor joins, so
        // the pointer stays valid there. It also works before sim_ is set below.
        PanelSim* raw = sim.get();
        sim->set_on_frame([this, lastWasQuery, raw](const std::vector<uint8_t>& p) {
            // An answered query and its answer show only on request.
            lastWasQuery->store(is_query(p) && answer_.load());
            // With g_showQueries off, queries are hidden whether or not they get an answer.
            if (!is_query(p) || g_showQueries) show("<<", p);
            for (const auto& r : pn532_.on_panel_payload(p)) raw->send_payload(r);
        });
        sim->set_on_send([lastWasQuery](const std::vector<uint8_t>& p) {
            // exchange() clears the flag, so just one report after a query is hidden and a later
            // one typed by the user shows. It is tested before g_showQueries so that the flag is
            // cleared even when everything is shown.
            if (!(is_type_report(p) && lastWasQuery->exchange(false)) || g_showQueries) show(">>", p);
        });
        sim->set_on_speed([](speed_t s) { say(std::string("-- line speed ") + speed_name(s)); });
        say(std::string("-- line speed ") + speed_name(sim->start_speed()));
        std::lock_guard<std::mutex> lk(mu_);
        sim_ = std::move(sim);
        if (opt_.report) sim_->send_type_report();
    }

    void stop()
    {
        // Declared outside the locked block, so the simulator is destroyed, and its thread joined,
        // after mu_ is released. A with() call in the meantime returns false at once. Calling
        // stop() with no simulator does nothing.
        std::unique_ptr<PanelSim> old;
        {
            std::lock_guard<std::mutex> lk(mu_);
            old = std::move(sim_);
        }
    }

    // Runs f on the panel when one plays; false when none does.
    template <typename F>
    bool with(F f)
    {
        // Held while f runs, so stop() can't destroy the simulator under it. f must not call
        // with(), start() or stop(), as the mutex is not recursive.
        std::lock_guard<std::mutex> lk(mu_);
        if (!sim_) return false;
        f(*sim_);
        return true;
    }

    // Kept here and not just in the simulator, so that the values last when the board goes away
    // and comes back.
    std::atomic<int> type_{0};
    std::atomic<bool> answer_{true};
    // One reader for all attachments: its cards and mode stay as set when the simulator is
    // replaced.
    Pn532Sim pn532_;

   private:
    Options opt_;
    std::mutex mu_;
    std::unique_ptr<PanelSim> sim_;
};

// Attaches to the board's port, and again whenever the board comes back.
void attach_loop(const std::string& sock, Panel* panel, std::atomic<bool>* quit)
{
    UartAttachment port;
    // Retries come every 300 ms, but the waiting message is printed once per wait.
    bool waitingSaid = false;
    while (!*quit) {
        std::string why;
        int r = port.attach(sock, &why);
        if (r != 0) {
            if (!waitingSaid) say("-- waiting for the board (" + why + ")");
            waitingSaid = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            continue;
        }
        waitingSaid = false;
        say("-- attached to the panel port of the board");
        // The simulator owns the descriptor from here and closes it in its destructor.
        panel->start(std::make_unique<PanelSim>(port.take_master()));
        while (!*quit && !port.board_gone()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Stops before detach(), so the simulator's thread has finished with the port by then.
        panel->stop();
        port.detach();
        if (!*quit) say("-- the board went away");
    }
}

bool parse_hex(std::istringstream& in, std::vector<uint8_t>* out)
{
    std::string w;
    while (in >> w) {
        char* end = nullptr;
        unsigned long v = strtoul(w.c_str(), &end, 16);
        // The length test alone is not enough: "-1" has two characters, but strtoul() turns it
        // into a huge value, which the range test rejects.
        if (*end != '\0' || w.size() > 2 || v > 0xFF) {
            say("ERR bad hex byte '" + w + "' (two hex digits each, e.g. 7E)");
            return false;
        }
        out->push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// Leaves *v untouched on a bad or missing word.
bool on_off(std::istringstream& in, const char* cmd, bool* v)
{
    std::string w;
    in >> w;
    if (w != "on" && w != "off") {
        say(std::string("ERR ") + cmd + " takes on or off");
        return false;
    }
    *v = w == "on";
    return true;
}

// Runs one command line. Settings are stored in the panel first and then applied to a simulator if
// one plays, so they can be typed before the board is up. Commands that send something need a
// simulator and report an error without one.
void run_command(const std::string& cmd, std::istringstream& in, Panel* panel)
{
    bool flag = false;
    int a = 0, b = 0;
    std::vector<uint8_t> bytes;
    if (cmd == "help") {
        // Locks once around all the output instead of using say(), so the list can't be broken up
        // by other lines.
        std::lock_guard<std::mutex> lk(g_printMutex);
        fputs(kHelp, stdout);
        fputs(key_codes().c_str(), stdout);
        fflush(stdout);
        return;
    }
    if (cmd == "type") {
        if (!(in >> a) || a < 0 || a > 255) return say("ERR type takes a number 0..255");
        panel->type_ = a;
        panel->with([a](PanelSim& s) { s.set_type(static_cast<uint8_t>(a)); });
        return;
    }
    if (cmd == "answer") {
        if (!on_off(in, "answer", &flag)) return;
        panel->answer_ = flag;
        panel->with([flag](PanelSim& s) { s.set_answer_queries(flag); });
        return;
    }
    if (cmd == "queries") {
        if (on_off(in, "queries", &flag)) g_showQueries = flag;
        return;
    }
    if (cmd == "card") {
        std::vector<std::vector<uint8_t>> cards;
        std::string w;
        std::vector<uint8_t> one;
        while (in >> w) {
            if (w == "none") break;
            if (w.size() % 2 != 0 || w.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                return say("ERR bad UID '" + w + "'");
            }
            std::vector<uint8_t> uid;
            for (size_t i = 0; i < w.size(); i += 2)
                uid.push_back(static_cast<uint8_t>(strtoul(w.substr(i, 2).c_str(), nullptr, 16)));
            // Two-digit words are collected as bytes of one UID, longer words are a UID each: "00
            // 00 01 02" is one card, "00000102 11223344" two. If both forms are mixed, the
            // collected UID goes first.
            if (w.size() == 2) {
                one.push_back(uid[0]);
            } else {
                cards.push_back(uid);
            }
        }
        if (!one.empty()) cards.insert(cards.begin(), one);
        panel->pn532_.set_cards(cards);
        return say("-- " + std::to_string(cards.size()) + " card(s) at the reader");
    }
    if (cmd == "pn532") {
        std::string w;
        in >> w;
        if (w == "on" || w == "off" || w == "mute") {
            panel->pn532_.set_mode(w == "on"    ? Pn532Sim::Mode::On
                                   : w == "off" ? Pn532Sim::Mode::Off
                                                : Pn532Sim::Mode::Mute);
            return say("-- pn532 " + w);
        }
        if (w == "split" && (in >> a) && a >= 1 && a <= 64) {
            panel->pn532_.set_split(a);
            return say("-- pn532 split " + std::to_string(a));
        }
        return say("ERR usage: pn532 on|off|mute, pn532 split N");
    }
    bool sent = false;
    if (cmd == "report") {
        sent = panel->with([](PanelSim& s) { s.send_type_report(); });
    } else if (cmd == "key") {
        if (!(in >> a >> b) || a < 0 || a > 255 || (b != 0 && b != 1)) return say("ERR usage: key CODE 1|0");
        sent = panel->with([a, b](PanelSim& s) { s.send_key(static_cast<uint8_t>(a), b != 0); });
    } else if (cmd == "frame" || cmd == "raw") {
        if (!parse_hex(in, &bytes)) return;
        if (bytes.empty()) return say("ERR " + cmd + " needs hex bytes");
        if (cmd == "frame") {
            sent = panel->with([&bytes](PanelSim& s) { s.send_payload(bytes); });
        } else {
            sent = panel->with([&bytes](PanelSim& s) { s.send_raw(bytes); });
            // send_raw() bypasses the send callback, so the line is printed here.
            if (sent) say(">> raw " + PanelSim::hex(bytes));
        }
    } else {
        return say("ERR unknown command " + cmd + " (help lists them)");
    }
    if (!sent) say("ERR not attached to the board yet");
}

}  // namespace

int main(int argc, char** argv)
{
    Options opt;
    for (int i = 1; i < argc; i++) {
        // An option given last without its value fails this test and ends in the usage message.
        if (!strcmp(argv[i], "--link") && i + 1 < argc) {
            opt.link = argv[++i];
        } else if (!strcmp(argv[i], "--type") && i + 1 < argc) {
            opt.type = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--silent")) {
            opt.answer = false;
        } else if (!strcmp(argv[i], "--no-report")) {
            opt.report = false;
        } else {
            fprintf(stderr, "usage: panel_sim [--link PATH] [--type N] [--silent] [--no-report]\n");
            return 2;
        }
    }
    Panel panel(opt);
    // Set before start() or the attaching thread can run, because start() copies them into the
    // simulator.
    panel.type_ = opt.type;
    panel.answer_ = opt.answer;
    std::atomic<bool> quit{false};
    std::thread attacher;
    if (!opt.link.empty()) {
        auto sim = std::make_unique<PanelSim>(opt.link);
        if (!sim->ok()) {
            fprintf(stderr, "panel_sim: no pseudo-terminal\n");
            return 1;
        }
        say("-- panel on " + sim->slave_name() + " (linked at " + opt.link + ")");
        panel.start(std::move(sim));
    } else {
        const char* root = getenv("BOARD_ROOT");
        if (root == nullptr || *root == '\0') {
            printf("Error:  BOARD_ROOT is not set\n");
            return 1;
        }
        attacher = std::thread(attach_loop, uart_socket_path(root, "/dev/ttyS1"), &panel, &quit);
    }
    say("-- type help for the commands");
    std::string line;
    // End of input leaves the loop just as quit does.
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        if (!(in >> cmd)) continue;
        if (cmd == "quit") break;
        run_command(cmd, in, &panel);
    }
    quit = true;
    // Join before stop(): a running attach_loop() could otherwise start another simulator
    // afterwards. The thread also holds pointers to panel and quit, which live in this function.
    if (attacher.joinable()) attacher.join();
    panel.stop();
    return 0;
}
