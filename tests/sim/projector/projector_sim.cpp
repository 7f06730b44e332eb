#include "tests/sim/projector/projector_sim.h"
#include "tests/sim/uart/raw_pty.h"
#include "tests/support/panel_frames.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

uint64_t now_ms()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

ProjectorSim::ProjectorSim(const std::string& linkPath) : link_(linkPath)
{
    std::string slaveName;
    if (!open_raw_pty(&master_, &slave_, &slaveName)) return;
    if (!link_.empty()) {
        unlink(link_.c_str());
        if (symlink(slaveName.c_str(), link_.c_str()) != 0) perror("projector_sim: symlink");
    }
    thread_ = std::thread(&ProjectorSim::run, this);
}

ProjectorSim* ProjectorSim::on_master(int masterFd)
{
    ProjectorSim* sim = new ProjectorSim();
    sim->master_ = masterFd;
    if (masterFd >= 0) sim->thread_ = std::thread(&ProjectorSim::run, sim);
    return sim;
}

ProjectorSim::~ProjectorSim()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (!link_.empty()) unlink(link_.c_str());
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

void ProjectorSim::run()
{
    uint8_t buf[256];
    while (!stop_) {
        struct pollfd p = {master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        // Set before the bytes leave the terminal, so take() never sees them
        // in neither place.
        reading_ = true;
        ssize_t n = read(master_, buf, sizeof buf);
        std::lock_guard<std::mutex> lk(mu_);
        if (n > 0) {
            lastRx_ = now_ms();
            if (bytes_.size() == taken_) firstRx_ = lastRx_;
            bytes_.insert(bytes_.end(), buf, buf + n);
            cv_.notify_all();
        }
        reading_ = false;
    }
}

bool ProjectorSim::pending() const
{
    if (reading_) return true;
    int queued = 0;
    return master_ >= 0 && ioctl(master_, FIONREAD, &queued) == 0 && queued > 0;
}

std::vector<uint8_t> ProjectorSim::bytes()
{
    std::lock_guard<std::mutex> lk(mu_);
    return bytes_;
}

std::vector<uint8_t> ProjectorSim::take(int quietMs, uint64_t* firstMs)
{
    std::unique_lock<std::mutex> lk(mu_);
    // Bytes the terminal reports but nobody can read (the controller hung up)
    // end the wait after this many quiet rounds.
    const int kStalledRounds = 20;
    for (int stalled = 0;;) {
        const size_t seen = bytes_.size();
        cv_.wait_for(lk, std::chrono::milliseconds(quietMs));
        // Quiet only when nothing new came and nothing waits in the terminal
        // for the reader thread (which may be slow to run on a busy machine).
        if (bytes_.size() != seen) {
            stalled = 0;
            continue;
        }
        if (!pending() || ++stalled >= kStalledRounds) break;
    }
    std::vector<uint8_t> out(bytes_.begin() + static_cast<long>(taken_), bytes_.end());
    if (firstMs != nullptr) *firstMs = firstRx_;
    taken_ = bytes_.size();
    return out;
}

std::vector<uint8_t> ProjectorSim::take_written(int timeoutMs, bool* ok)
{
    static const uint8_t kMark[] = {0xA5, 0x5A, 0xC3, 0x3C, 0x96, 0x69, 0x0F, 0xF0};
    const long n = static_cast<long>(sizeof kMark);
    if (ok != nullptr) *ok = false;
    if (slave_ < 0 || write(slave_, kMark, sizeof kMark) != n) return {};
    std::unique_lock<std::mutex> lk(mu_);
    const bool came = cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] {
        return bytes_.size() >= taken_ + sizeof kMark && std::equal(bytes_.end() - n, bytes_.end(), kMark);
    });
    if (!came) return {};
    bytes_.resize(bytes_.size() - sizeof kMark);
    std::vector<uint8_t> out(bytes_.begin() + static_cast<long>(taken_), bytes_.end());
    taken_ = bytes_.size();
    if (ok != nullptr) *ok = true;
    return out;
}

void ProjectorSim::clear()
{
    std::lock_guard<std::mutex> lk(mu_);
    bytes_.clear();
    taken_ = 0;
}

bool ProjectorSim::wait_bytes(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return bytes_.size() >= count; });
}

std::vector<std::vector<uint8_t>> ProjectorSim::frames_of(const std::vector<uint8_t>& bytes)
{
    return panel_unframe(bytes);
}

std::string ProjectorSim::hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
        s += b;
    }
    return s;
}

speed_t ProjectorSim::speed() const
{
    struct termios t;
    if (tcgetattr(slave_, &t) != 0) return 0;
    return cfgetospeed(&t);
}

tcflag_t ProjectorSim::cflag() const
{
    struct termios t;
    if (tcgetattr(slave_, &t) != 0) return 0;
    return t.c_cflag;
}

void ProjectorSim::send(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}
