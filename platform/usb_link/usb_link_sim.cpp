// Simulated back end: the device is a SOCK_SEQPACKET socket; each packet is
// one transfer. It is present while the socket accepts; a peer that closed
// fails every transfer.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/usb_link/usb_link.h"
#include "platform/usb_link/usb_link_names.h"

namespace {

int connect_to(const std::string& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return -1;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class SimBulkLink : public UsbBulkLink {
   public:
    explicit SimBulkLink(std::string path) : path_(std::move(path)) {}
    ~SimBulkLink() override
    {
        close();
        int p = pending_.exchange(-1);
        if (p >= 0) ::close(p);
    }

    // A successful probe is kept as the next open's connection, so that
    // looking does not show the device a plug and an unplug.
    bool present() override
    {
        int p = pending_.exchange(-1);
        if (p >= 0) ::close(p);
        int fd = connect_to(path_);
        if (fd < 0) return false;
        pending_.store(fd);
        return true;
    }

    int open() override
    {
        close();
        int fd = pending_.exchange(-1);
        if (fd < 0) fd = connect_to(path_);
        if (fd < 0) return -1;
        printf("usb device opened.\n");
        fd_.store(fd);
        return 0;
    }

    bool is_open() const override { return fd_.load() >= 0; }

    void close() override
    {
        int fd = fd_.exchange(-1);
        if (fd >= 0) ::close(fd);
    }

    int read(uint8_t* buf, int cap, unsigned timeoutMs) override
    {
        int fd = fd_.load();
        if (fd < 0) return USB_LINK_ERR_NO_DEVICE;
        pollfd p{fd, POLLIN, 0};
        int rc = poll(&p, 1, static_cast<int>(timeoutMs));
        if (rc == 0) return USB_LINK_ERR_TIMEOUT;
        if (rc < 0) return USB_LINK_ERR_IO;
        ssize_t n = recv(fd, buf, static_cast<size_t>(cap), 0);
        if (n > 0) return static_cast<int>(n);
        // 0: the peer closed (the simulator never sends an empty packet).
        return n == 0 ? USB_LINK_ERR_NO_DEVICE : USB_LINK_ERR_IO;
    }

    int write(const uint8_t* buf, int len, unsigned timeoutMs) override
    {
        int fd = fd_.load();
        if (fd < 0) return USB_LINK_ERR_NO_DEVICE;
        pollfd p{fd, POLLOUT, 0};
        int rc = poll(&p, 1, static_cast<int>(timeoutMs));
        if (rc == 0) return USB_LINK_ERR_TIMEOUT;
        if (rc < 0 || (p.revents & (POLLERR | POLLHUP)) != 0) return USB_LINK_ERR_NO_DEVICE;
        ssize_t n = send(fd, buf, static_cast<size_t>(len), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return static_cast<int>(n);
        return (errno == EPIPE || errno == ECONNRESET) ? USB_LINK_ERR_NO_DEVICE : USB_LINK_ERR_IO;
    }

    const char* error_name(int code) const override { return UsbLinkErrorName(code); }

   private:
    const std::string path_;
    std::atomic<int> fd_{-1};
    std::atomic<int> pending_{-1};
};

}  // namespace

UsbBulkLink* NewSimBulkLink(const std::string& sockPath)
{
    return new SimBulkLink(sockPath);
}
