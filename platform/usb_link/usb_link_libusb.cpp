// libusb-1.0 back end: enumeration by vendor and product id, open, kernel
// driver detach, claim of interface 0, bulk transfers.
#include <libusb.h>

#include <cstdio>

#include "lib/sys_services/sys_services.h"
#include "platform/usb_link/usb_link.h"
#include "platform/usb_link/usb_link_names.h"

namespace {

constexpr int kInterface = 0;
constexpr int kDebugLevel = 2;

// One link to the device with these ids. A non-null handle_ means open, and the handle belongs to
// ctx_, so the context must outlive it.
class LibusbBulkLink : public UsbBulkLink {
   public:
    LibusbBulkLink(uint16_t vendor, uint16_t product, uint8_t epIn, uint8_t epOut)
        : vendor_(vendor), product_(product), epIn_(epIn), epOut_(epOut)
    {
    }
    ~LibusbBulkLink() override { close(); }

    // Uses a context of its own, so it can be called whether or not the link is open and leaves
    // ctx_ and handle_ alone. A failed libusb_init or enumeration reads as not present.
    bool present() override
    {
        libusb_context* ctx = nullptr;
        if (libusb_init(&ctx) != 0) return false;
        libusb_device** list = nullptr;
        ssize_t n = libusb_get_device_list(ctx, &list);
        bool found = false;
        // A negative n is an error code: the loop is then skipped, and there is no list to free.
        for (ssize_t i = 0; i < n && !found; i++) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
            found = d.idVendor == vendor_ && d.idProduct == product_;
        }
        // The 1 also drops the reference held on each listed device; that is fine here because
        // none is used afterwards.
        if (n >= 0) libusb_free_device_list(list, 1);
        libusb_exit(ctx);
        return found;
    }

    // Builds up the context, the handle and the interface claim in that order. The early failures
    // release the context, so a later call starts from nothing.
    int open() override
    {
        if (handle_ != nullptr) close();
        if (ctx_ == nullptr) {
            int rc = libusb_init(&ctx_);
            if (rc != 0) {
                // Keeps release_context from passing a context that was not created to
                // libusb_exit.
                ctx_ = nullptr;
                PrintErrorLine("libusb init faild, err:%s\n", libusb_error_name(rc));
                return -1;
            }
            libusb_set_option(ctx_, LIBUSB_OPTION_LOG_LEVEL, kDebugLevel);
            if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) {
                PrintErrorLine("hotplug capabilites are not supported on this platform.\n");
                release_context();
                return -1;
            }
        }
        // Takes the first device with these ids. Null stands both for no such device and for one
        // that could not be opened.
        handle_ = libusb_open_device_with_vid_pid(ctx_, vendor_, product_);
        if (handle_ == nullptr) {
            release_context();
            return -1;
        }
        printf("usb device opened.\n");
        // 1 means a kernel driver is bound to the interface; 0 and negative error codes skip the
        // detach.
        if (libusb_kernel_driver_active(handle_, kInterface) == 1) {
            printf("Kernel driver is active, now try detached\n");
            int rc = libusb_detach_kernel_driver(handle_, kInterface);
            if (rc == 0) {
                printf("Kernel driver is detached!\n");
            } else {
                PrintErrorLine("libusb_detach_kernel_driver, err:%s\n", libusb_error_name(rc));
            }
        }
        // Comes after the detach because an interface still bound to a kernel driver cannot be
        // claimed.
        int rc = libusb_claim_interface(handle_, kInterface);
        if (rc != 0) PrintErrorLine("cannot claim interface, err:%s\n", libusb_error_name(rc));
        return 0;
    }

    bool is_open() const override { return handle_ != nullptr; }

    // Undoes open in reverse: interface, handle, then context, since libusb_exit must come after
    // the handles are closed. Calling it again does nothing, so open and the destructor can both
    // use it.
    void close() override
    {
        if (handle_ != nullptr) {
            libusb_release_interface(handle_, kInterface);
            libusb_close(handle_);
            handle_ = nullptr;
        }
        release_context();
    }

    int read(uint8_t* buf, int cap, unsigned timeoutMs) override { return transfer(epIn_, buf, cap, timeoutMs); }

    int write(const uint8_t* buf, int len, unsigned timeoutMs) override
    {
        // libusb takes one non-const buffer type for both directions; an OUT transfer just reads
        // from it.
        return transfer(epOut_, const_cast<uint8_t*>(buf), len, timeoutMs);
    }

    const char* error_name(int code) const override { return UsbLinkErrorName(code); }

   private:
    // Shared by read and write; the endpoint address sets the direction. The result is a byte
    // count of 0 or more, or libusb's negative code unchanged, which is what the USB_LINK_ERR_*
    // values match.
    int transfer(uint8_t ep, uint8_t* buf, int len, unsigned timeoutMs)
    {
        if (handle_ == nullptr) return USB_LINK_ERR_NO_DEVICE;
        int done = 0;
        int rc = libusb_bulk_transfer(handle_, ep, buf, len, &done, timeoutMs);
        return rc == 0 ? done : rc;
    }

    // Clearing ctx_ makes a repeated call harmless and tells open to create a new context.
    void release_context()
    {
        if (ctx_ != nullptr) libusb_exit(ctx_);
        ctx_ = nullptr;
    }

    const uint16_t vendor_;
    const uint16_t product_;
    const uint8_t epIn_;
    const uint8_t epOut_;
    libusb_context* ctx_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
};

}  // namespace

// Touches no USB yet; the caller owns the link and must call open before transfers.
UsbBulkLink* NewLibusbBulkLink(uint16_t vendor, uint16_t product, uint8_t epIn, uint8_t epOut)
{
    return new LibusbBulkLink(vendor, product, epIn, epOut);
}
