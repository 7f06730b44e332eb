/*
 * Plays a PN532 card reader wired behind the panel. Host bytes arrive in panel command 0x28 and
 * gather in rx_, where on_panel_payload() looks for complete PN532 frames; each valid one yields
 * an acknowledgement and then the reply built by answer() and reply_frame(). carry() wraps both in
 * 0x84 panel commands, which the caller must send in the order returned. mu_ guards the state, and
 * answer() expects it to be held already.
 */
#include "tests/sim/panel/pn532_sim.h"

namespace {

constexpr uint8_t kPanelPn532Data = 0x28;
constexpr uint8_t kPanelPn532Reply = 0x84;
constexpr uint8_t kHostTfi = 0xD4;

}  // namespace

void Pn532Sim::set_cards(const std::vector<std::vector<uint8_t>>& uids)
{
    std::lock_guard<std::mutex> lk(mu_);
    cards_ = uids;
    // halted_ holds indexes into cards_, which would point at other cards after the change.
    halted_.clear();
}

void Pn532Sim::set_mode(Mode m)
{
    std::lock_guard<std::mutex> lk(mu_);
    mode_ = m;
}

void Pn532Sim::set_split(int n)
{
    std::lock_guard<std::mutex> lk(mu_);
    // At least 1, because carry() divides by it.
    split_ = n < 1 ? 1 : n;
}

std::vector<uint8_t> Pn532Sim::received()
{
    std::lock_guard<std::mutex> lk(mu_);
    return log_;
}

void Pn532Sim::clear_received()
{
    std::lock_guard<std::mutex> lk(mu_);
    log_.clear();
}

const std::vector<uint8_t>& Pn532Sim::ack_frame()
{
    static const std::vector<uint8_t> ack = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00};
    return ack;
}

std::vector<uint8_t> Pn532Sim::reply_frame(uint8_t cmd, const std::vector<uint8_t>& data)
{
    // Counts D5, the reply code and the data, and must fit in one byte. For command 02 with data
    // 32 01 06 07 the length is 6 and its checksum FA; the bytes from D5 on add up to 18 modulo
    // 256, so the data checksum is E8.
    const size_t len = data.size() + 2;
    std::vector<uint8_t> f = {0x00, 0x00, 0xFF, static_cast<uint8_t>(len), static_cast<uint8_t>(0x100 - len)};
    uint8_t sum = 0xD5 + static_cast<uint8_t>(cmd + 1);
    f.push_back(0xD5);
    f.push_back(static_cast<uint8_t>(cmd + 1));
    for (uint8_t b : data) {
        f.push_back(b);
        sum = static_cast<uint8_t>(sum + b);
    }
    f.push_back(static_cast<uint8_t>(0x100 - sum));
    f.push_back(0x00);
    return f;
}

std::vector<uint8_t> Pn532Sim::answer(uint8_t cmd, const std::vector<uint8_t>& data)
{
    switch (cmd) {
    case 0x00:  // Diagnose: the test data comes back
        return data;
    case 0x02:  // GetFirmwareVersion: PN532 v1.6
        return {0x32, 0x01, 0x06, 0x07};
    case 0x14:  // SAMConfiguration: a new session
        halted_.clear();
        selected_ = -1;
        return {};
    case 0x06:  // ReadRegister: one byte per address
        return std::vector<uint8_t>(data.size() / 2, 0);
    case 0x4A: {  // InListPassiveTarget
        // Offers the first card not halted. InDeselect halts it, so the next poll finds the next
        // card; when all are halted the count is 0, until SAMConfiguration clears the set.
        for (size_t i = 0; i < cards_.size(); ++i) {
            if (halted_.count(i) != 0) continue;
            selected_ = static_cast<int>(i);
            std::vector<uint8_t> r = {0x01, 0x01, 0x00, 0x04, 0x08, static_cast<uint8_t>(cards_[i].size())};
            r.insert(r.end(), cards_[i].begin(), cards_[i].end());
            return r;
        }
        return {0x00};
    }
    case 0x44:  // InDeselect: the card halts
        if (selected_ >= 0) halted_.insert(static_cast<size_t>(selected_));
        selected_ = -1;
        return {0x00};
    case 0x40:
    case 0x42:
    case 0x52:
    case 0x16:
        return {0x00};
    case 0x04:  // GetGeneralStatus
        return {0x00, 0x00, 0x00};
    default:
        return {};
    }
}

void Pn532Sim::carry(const std::vector<uint8_t>& bytes, int parts, std::vector<std::vector<uint8_t>>* out)
{
    const size_t n = bytes.size();
    // Rounded up: 13 bytes in 3 parts go as 5, 5 and 3. Short frames may need fewer parts, as 6
    // bytes split by 4 make three pairs.
    const size_t per = (n + static_cast<size_t>(parts) - 1) / static_cast<size_t>(parts);
    for (size_t at = 0; at < n; at += per) {
        const size_t len = at + per < n ? per : n - at;
        std::vector<uint8_t> p = {static_cast<uint8_t>(len + 2), kPanelPn532Reply, static_cast<uint8_t>(len)};
        p.insert(p.end(), bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + len));
        out->push_back(p);
    }
}

std::vector<std::vector<uint8_t>> Pn532Sim::on_panel_payload(const std::vector<uint8_t>& payload)
{
    std::vector<std::vector<uint8_t>> out;
    if (payload.size() < 3 || payload[1] != kPanelPn532Data) return out;
    const size_t len = payload[2];
    if (payload.size() < 3 + len) return out;
    std::lock_guard<std::mutex> lk(mu_);
    log_.insert(log_.end(), payload.begin() + 3, payload.begin() + 3 + static_cast<long>(len));
    rx_.insert(rx_.end(), payload.begin() + 3, payload.begin() + 3 + static_cast<long>(len));
    // Takes as many frames as rx_ holds; an incomplete one stays there for the next payload.
    for (;;) {
        // Preamble and wake-up bytes come before the start code 00 FF.
        size_t s = 0;
        while (s + 1 < rx_.size() && !(rx_[s] == 0x00 && rx_[s + 1] == 0xFF)) ++s;
        if (s + 1 >= rx_.size()) {
            // Keeps the last byte, which may be the 00 of a start code whose FF has not arrived
            // yet.
            rx_.erase(rx_.begin(), rx_.begin() + static_cast<long>(s));
            return out;
        }
        if (s + 4 > rx_.size()) return out;
        const uint8_t l = rx_[s + 2];
        const uint8_t lcs = rx_[s + 3];
        if (l == 0x00 && lcs == 0xFF) {  // an ACK from the host (abort)
            rx_.erase(rx_.begin(), rx_.begin() + static_cast<long>(s + 4));
            continue;
        }
        // Length and checksum must add up to 0 modulo 256, and the length must cover the TFI and
        // the command. Otherwise just the start code is dropped, and the search goes on right
        // behind it.
        if (static_cast<uint8_t>(l + lcs) != 0 || l < 2) {
            rx_.erase(rx_.begin(), rx_.begin() + static_cast<long>(s + 2));
            continue;
        }
        // For 00 00 FF 02 FE D4 02 2A 00 the start code is at s = 1, so end is 1 + 4 + 2 + 2 = 9,
        // the whole frame.
        const size_t end = s + 4 + l + 2;  // frame, DCS, postamble
        if (rx_.size() < end) return out;
        const uint8_t tfi = rx_[s + 4];
        const uint8_t cmd = rx_[s + 5];
        std::vector<uint8_t> data(rx_.begin() + static_cast<long>(s + 6), rx_.begin() + static_cast<long>(s + 4 + l));
        uint8_t sum = 0;
        for (size_t i = s + 4; i < s + 5 + l; ++i) sum = static_cast<uint8_t>(sum + rx_[i]);
        rx_.erase(rx_.begin(), rx_.begin() + static_cast<long>(end));
        // The frame is already removed from rx_, so a bad one, or any in Off mode, is dropped
        // without an acknowledgement.
        if (tfi != kHostTfi || sum != 0 || mode_ == Mode::Off) continue;
        carry(ack_frame(), 1, &out);
        // Leaves before answer() is called, so a muted reader doesn't select or halt cards.
        if (mode_ == Mode::Mute) continue;
        carry(reply_frame(cmd, answer(cmd, data)), split_, &out);
    }
}
