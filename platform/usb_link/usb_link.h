// Bulk transfers with one USB device: interface 0, one bulk IN and one bulk
// OUT endpoint. Two back ends: libusb-1.0, and on the simulated board a
// SOCK_SEQPACKET socket that carries one packet per transfer.
#pragma once

#include <cstdint>
#include <string>

// Results of a transfer besides a byte count (libusb's codes).
constexpr int USB_LINK_ERR_IO = -1;
constexpr int USB_LINK_ERR_NO_DEVICE = -4;
constexpr int USB_LINK_ERR_TIMEOUT = -7;

class UsbBulkLink {
   public:
    virtual ~UsbBulkLink() = default;
    // Whether the device is attached (enumeration, no open).
    virtual bool present() = 0;
    // Opens the device and claims interface 0: 0, or -1 after printing why.
    // An open link is closed first.
    virtual int open() = 0;
    virtual bool is_open() const = 0;
    // Releases the interface and closes the device (nothing when closed).
    virtual void close() = 0;
    // One bulk IN transfer into buf: the byte count (0 when the device sent
    // an empty packet), or a USB_LINK_ERR_* code.
    virtual int read(uint8_t* buf, int cap, unsigned timeoutMs) = 0;
    // One bulk OUT transfer: the byte count, or a USB_LINK_ERR_* code.
    virtual int write(const uint8_t* buf, int len, unsigned timeoutMs) = 0;
    // The name of a result code ("LIBUSB_ERROR_TIMEOUT", ...).
    virtual const char* error_name(int code) const = 0;
};

// libusb-1.0: the device found by enumeration of vendor and product id.
UsbBulkLink* NewLibusbBulkLink(uint16_t vendor, uint16_t product, uint8_t epIn, uint8_t epOut);
// The simulated device: a SOCK_SEQPACKET socket at the file path sockPath
// (present while it accepts; a closed peer fails every transfer at once).
UsbBulkLink* NewSimBulkLink(const std::string& sockPath);
// The board's link to the device: libusb on the board; on the simulated
// board the socket $BOARD_ROOT/run/<simName>.sock.
UsbBulkLink* NewBoardBulkLink(uint16_t vendor, uint16_t product, uint8_t epIn, uint8_t epOut, const char* simName);
