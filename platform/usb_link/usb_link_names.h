// Names of the transfer result codes, shared by both back ends.
#pragma once

const char* UsbLinkErrorName(int code);
