#include "platform/usb_link/usb_link_names.h"

#include <libusb.h>

const char* UsbLinkErrorName(int code)
{
    return libusb_error_name(code);
}
