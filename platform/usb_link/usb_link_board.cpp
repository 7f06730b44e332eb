/*
 * Chooses the USB back end at build time: the simulated board gets a socket named after simName,
 * the real one libusb.
 */
#include "platform/sys/sys.h"
#include "platform/usb_link/usb_link.h"

UsbBulkLink* NewBoardBulkLink(uint16_t vendor, uint16_t product, uint8_t epIn, uint8_t epOut, const char* simName)
{
#if BOARD_SIM
    (void)vendor;
    (void)product;
    (void)epIn;
    (void)epOut;
    return NewSimBulkLink(board_path(std::string("/run/") + simName + ".sock"));
#else
    (void)simName;
    return NewLibusbBulkLink(vendor, product, epIn, epOut);
#endif
}
