// A peer simulator's side of a simulated board's serial port: connects to the
// port's socket and receives the master side of the port's pseudo-terminal.
#pragma once

#include <string>

class UartAttachment {
   public:
    UartAttachment() = default;
    ~UartAttachment() { detach(); }
    UartAttachment(const UartAttachment&) = delete;
    UartAttachment& operator=(const UartAttachment&) = delete;

    // 0 when attached; -1 when no board serves the socket (not started yet,
    // or gone); -2 when the board refused (another peer holds the port). why
    // gets the reason.
    int attach(const std::string& socketPath, std::string* why);
    // The port's master side (owned by this object), -1 while detached.
    int master() const { return master_; }
    // The board closed the link (it ended); the port is gone.
    bool board_gone() const;
    // Gives the port back to the board.
    void detach();
    // Hands the master side over to the caller, who closes it; the
    // attachment itself stays until detach.
    int take_master();

   private:
    int conn_ = -1;
    int master_ = -1;
};

// The socket of a port of the simulated board at board root root:
// "/dev/ttyS1" -> root + "/run/uart/ttyS1.sock".
std::string uart_socket_path(const std::string& root, const std::string& devAbsPath);
