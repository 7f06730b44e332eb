// Run under umockdev-run with a described 0483:5750 device: the libusb link
// finds the device by enumeration, opens it and claims interface 0. Prints
// one line per step; exits 0 only when all three held.
#include <cstdio>
#include <memory>

#include "platform/usb_link/usb_link.h"

int main()
{
    std::unique_ptr<UsbBulkLink> link(NewLibusbBulkLink(0x0483, 0x5750, 0x81, 0x01));
    std::unique_ptr<UsbBulkLink> other(NewLibusbBulkLink(0x0483, 0x5751, 0x81, 0x01));
    const bool found = link->present();
    printf("probe: found %d, other product found %d\n", found, other->present());
    const bool opened = found && link->open() == 0 && link->is_open();
    printf("probe: opened %d\n", opened);
    fflush(stdout);
    link->close();
    return found && opened && !other->present() ? 0 : 1;
}
