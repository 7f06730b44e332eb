/*
 * Plays the panel's end of the serial line on the master side of a pseudo-terminal. A thread
 * started by the constructor runs run(), which rebuilds payloads from the byte stream and hands
 * them to on_payload() to be recorded, passed to the callback and, for a type query, answered.
 * Sending goes through send_payload(), encode() and send_raw() on the caller's thread. mu_ guards
 * the recorded frames and the callbacks, which are copied under it and called after it is
 * released, so a callback may use the public methods.
 */
#include "tests/sim/panel/panel_sim.h"
#include "tests/sim/uart/raw_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

PanelSim::PanelSim(const std::string& linkPath) : link_(linkPath)
{
    if (!open_raw_pty(&master_, &slave_, &slaveName_)) return;
    if (!link_.empty()) {
        // symlink() fails when the path exists, so an old link has to go first. If linking still
        // fails, the simulator runs on under its slave name.
        unlink(link_.c_str());
        if (symlink(slaveName_.c_str(), link_.c_str()) != 0) perror("panel_sim: symlink");
    }
    // Read before the thread starts, as run() compares against it to notice the first speed
    // change.
    startSpeed_ = speed();
    thread_ = std::thread(&PanelSim::run, this);
}

// Takes over masterFd: the destructor closes it. A negative one starts no thread and leaves ok()
// false.
PanelSim::PanelSim(int masterFd) : master_(masterFd)
{
    if (master_ < 0) return;
    slaveName_ = ptsname(master_) != nullptr ? ptsname(master_) : "";
    startSpeed_ = speed();
    thread_ = std::thread(&PanelSim::run, this);
}

PanelSim::~PanelSim()
{
    stop_ = true;
    // Join before closing, so that run() never polls a closed descriptor. A callback on the
    // simulator's thread must not destroy the object, since a thread can't join itself.
    if (thread_.joinable()) thread_.join();
    if (!link_.empty()) unlink(link_.c_str());
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

std::vector<uint8_t> PanelSim::encode(const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out{0x7E};
    for (uint8_t b : payload) {
        if (b == 0x7E || b == 0x7D) {
            out.push_back(0x7D);
            // 7E goes out as 7D 3E and 7D as 7D 3D, so a bare 7E can only be a delimiter.
            out.push_back((uint8_t)(b ^ 0x40));
        } else {
            out.push_back(b);
        }
    }
    out.push_back(0x7E);
    return out;
}

std::string PanelSim::hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); i++) {
        snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        s += buf;
    }
    return s;
}

void PanelSim::send_raw(const std::vector<uint8_t>& bytes)
{
    // Held for the whole buffer, because write() may take part of it and another thread's frame
    // must not land in between.
    std::lock_guard<std::mutex> lk(writeMu_);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += (size_t)n;
    }
}

void PanelSim::send_payload(const std::vector<uint8_t>& payload)
{
    std::function<void(const std::vector<uint8_t>&)> cb;
    {
        std::lock_guard<std::mutex> lk(mu_);
        cb = onSend_;
    }
    // Called before the bytes are written, so a printed payload comes ahead of the controller's
    // reaction to it.
    if (cb) cb(payload);
    send_raw(encode(payload));
}

void PanelSim::send_key(uint8_t code, bool pressed)
{
    send_payload({0x03, 0x81, code, (uint8_t)(pressed ? 1 : 0)});
}

std::vector<uint8_t> PanelSim::type_report() const
{
    uint8_t t = type_.load();
    if (t == 0) return {0x01, 0x80};
    return {0x02, 0x80, t};
}

std::vector<std::vector<uint8_t>> PanelSim::frames()
{
    std::lock_guard<std::mutex> lk(mu_);
    return frames_;
}

void PanelSim::clear()
{
    std::lock_guard<std::mutex> lk(mu_);
    frames_.clear();
    queries_ = 0;
}

bool PanelSim::wait_frames(size_t count, int timeoutMs)
{
    // Counts payloads since the last clear(), not since this call; false means the timeout passed
    // first.
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return frames_.size() >= count; });
}

speed_t PanelSim::speed() const
{
    struct termios t;
    // On Linux the master reports the settings made on the slave, which is how the controller's
    // speed is seen here.
    if (tcgetattr(master_, &t) != 0) return 0;
    return cfgetospeed(&t);
}

void PanelSim::set_on_frame(std::function<void(const std::vector<uint8_t>&)> cb)
{
    std::lock_guard<std::mutex> lk(mu_);
    onFrame_ = std::move(cb);
}

void PanelSim::set_on_send(std::function<void(const std::vector<uint8_t>&)> cb)
{
    std::lock_guard<std::mutex> lk(mu_);
    onSend_ = std::move(cb);
}

void PanelSim::set_on_speed(std::function<void(speed_t)> cb)
{
    std::lock_guard<std::mutex> lk(mu_);
    onSpeed_ = std::move(cb);
}

void PanelSim::on_payload(const std::vector<uint8_t>& p)
{
    std::function<void(const std::vector<uint8_t>&)> cb;
    {
        std::lock_guard<std::mutex> lk(mu_);
        frames_.push_back(p);
        cb = onFrame_;
    }
    cv_.notify_all();
    // The callback runs before the answer is sent, so a listener sees the query first and its
    // answer second.
    if (cb) cb(p);
    if (p.size() == 2 && p[0] == 0x01 && p[1] == 0x00) {
        queries_++;
        if (answer_) send_payload(type_report());
    }
}

void PanelSim::run()
{
    // The panel's own assembler: 0x7E delimits, 0x7D escapes the next byte.
    std::vector<uint8_t> cur;
    // Kept across reads with cur, since a frame or an escape pair may be split between two reads.
    bool esc = false;
    speed_t lastSpeed = startSpeed_;
    while (!stop_) {
        speed_t now = speed();
        if (now != lastSpeed) {
            lastSpeed = now;
            std::function<void(speed_t)> cb;
            {
                std::lock_guard<std::mutex> lk(mu_);
                cb = onSpeed_;
            }
            if (cb) cb(now);
        }
        struct pollfd p = {master_, POLLIN, 0};
        // The 20 ms timeout also bounds how long a stop request or a speed change goes unnoticed
        // on a quiet line.
        if (poll(&p, 1, 20) <= 0) continue;
        uint8_t buf[512];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) {
            // With no slave open, Linux makes poll() return at once and read() fail, so this pause
            // keeps the loop from spinning until someone opens it again.
            usleep(20000);
            continue;
        }
        for (ssize_t i = 0; i < n; i++) {
            uint8_t b = buf[i];
            if (b == 0x7E) {
                // The closing 7E of one frame and the opening 7E of the next leave cur empty
                // between them, which is no payload.
                if (!cur.empty()) on_payload(cur);
                cur.clear();
                esc = false;
            } else if (b == 0x7D) {
                esc = true;
            } else {
                cur.push_back(esc ? (uint8_t)(b ^ 0x40) : b);
                esc = false;
            }
        }
    }
}
