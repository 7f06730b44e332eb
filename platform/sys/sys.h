// Host services of the board: the root prefix of board paths, system actions,
// the process runner, the secrets file and the clocks.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// ---- Board paths -----------------------------------------------------------
// Every absolute board path ("/opt/smp86xx/devcfg", "/dev/ttyS1", ...) goes
// through board_path(). In the simulated build the prefix is $BOARD_ROOT.

// Returns 0 when the program may run; otherwise prints
// "Error:  BOARD_ROOT is not set" (or "Error:  BOARD_ROOT <path> is not a
// directory") and returns -1. Programs call it first.
int board_root_check();
// The prefix ("" on the real board). Read from the environment on each call;
// in the simulated build an unset BOARD_ROOT gives a prefix under which
// nothing can be opened or created.
std::string board_root();
// False only in the simulated build while BOARD_ROOT is unset or empty.
bool board_root_set();
// board_root() + absPath.
std::string board_path(const std::string& absPath);
// mkdir -p of a board path (prefix applied); 0 or -1.
int board_mkdirs(const std::string& absPath);

// ---- One instance per board root ----------------------------------------------
// Takes an exclusive lock on /run/<name>.lock (board path) for the life of
// the process and writes the pid into it. 0; or -1 after printing
// "Error:  " and a line naming the holder's pid when another process holds it
// (or the file cannot be made).
int board_instance_lock(const std::string& name);

// ---- Ports ---------------------------------------------------------------------
// The program holding a local port of this network namespace (any bound UDP
// socket, or a listening TCP one): "NAME (pid N)", or "" when it cannot be
// seen (no such socket, or its process is out of sight).
std::string port_holder_text(bool tcp, uint16_t port);

// ---- System actions --------------------------------------------------------
// Actions that would change the host. In the simulated build each is appended
// as one line to $BOARD_ROOT/run/actions.log and not carried out.
int sys_action(const std::vector<std::string>& words);
int sys_action_reboot();
int sys_action_settimeofday(time_t seconds);
int sys_action_telnetd(bool start);

// ---- Process runner --------------------------------------------------------
// Runs argv[0] (searched on PATH unless it holds a '/') with the argument
// vector, never through a shell. When out is given, standard output is
// captured into it. timeout_ms < 0 waits without limit; on time-out the child
// is killed. Returns the exit status (0..255), or -1 when it could not be run,
// was killed by a signal or timed out.
int proc_run(const std::vector<std::string>& argv, std::string* out = nullptr, int timeout_ms = -1);

// ---- Secrets -----------------------------------------------------------------
// Lines "name=value" of /opt/smp86xx/config/secrets (board path), read once
// on first use. Returns 0 and fills value, or -1 when the file or the name is
// missing. Secrets are never printed.
int secret_get(const std::string& name, std::string* value);
// Forgets what was read, so the next secret_get reads the file again (tests).
void secret_reload();

// ---- Clocks ------------------------------------------------------------------
// Injectable clock: timing state machines read time through sys_clock() so
// that tests can step it.
class SysClock {
   public:
    virtual ~SysClock() = default;
    virtual uint64_t mono_ms() = 0;  // monotonic milliseconds
    virtual time_t wall_s() = 0;     // wall-clock seconds since the epoch
};
SysClock& sys_clock();
// Installs a clock (nullptr restores the real one). Not thread safe: set
// before the users start.
void sys_clock_set(SysClock* clock);

// A clock that moves only when told to (tests).
class ManualClock : public SysClock {
   public:
    uint64_t mono_ms() override { return mono_; }
    time_t wall_s() override { return wall_; }
    void advance_ms(uint64_t ms) { mono_ += ms; }
    void set_wall(time_t t) { wall_ = t; }
    void set_mono_ms(uint64_t ms) { mono_ = ms; }

   private:
    uint64_t mono_ = 0;
    time_t wall_ = 0;
};
