// A PN532 behind the panel: takes the host bytes the controller tunnels in
// 0x28 commands, answers each command frame with an ACK and a reply, and
// hands back the 0x84 payloads that carry them.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

class Pn532Sim {
   public:
    enum class Mode { On, Off, Mute };  // Off: no PN532; Mute: ACKs, no replies

    // Cards in the field (UIDs), in the order the chip finds them.
    void set_cards(const std::vector<std::vector<uint8_t>>& uids);
    void set_mode(Mode m);
    // Each reply (the ACK apart) goes out in this many 0x84 commands.
    void set_split(int n);

    // A panel payload from the controller; the 0x84 payloads to send back
    // (none unless it is a 0x28 command).
    std::vector<std::vector<uint8_t>> on_panel_payload(const std::vector<uint8_t>& payload);

    // Every byte received in 0x28 commands, joined.
    std::vector<uint8_t> received();
    void clear_received();

    // A PN532 information frame from the chip (D5, command + 1, data).
    static std::vector<uint8_t> reply_frame(uint8_t cmd, const std::vector<uint8_t>& data);
    static const std::vector<uint8_t>& ack_frame();

   private:
    std::vector<uint8_t> answer(uint8_t cmd, const std::vector<uint8_t>& data);
    void carry(const std::vector<uint8_t>& bytes, int parts, std::vector<std::vector<uint8_t>>* out);

    std::mutex mu_;
    std::vector<uint8_t> rx_;
    std::vector<uint8_t> log_;
    std::vector<std::vector<uint8_t>> cards_;
    std::set<size_t> halted_;
    int selected_ = -1;
    Mode mode_ = Mode::On;
    int split_ = 1;
};
