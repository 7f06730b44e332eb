// Web password requests of the server.
#pragma once

#include <cstdint>

// Resets the web password from a server request. Not built yet: does nothing.
void procResetWebPasswdCmd(const uint8_t* data, uint32_t length);
