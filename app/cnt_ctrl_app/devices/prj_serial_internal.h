// Helpers shared by the projector port's files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/records/records.h"

// Under MutexPrjSerial: apply a baud index and parity code to the port
// (errors printed), and write bytes and wait until they are sent.
void prj_serial_apply_locked(int fd, uint8_t baudIdx, uint8_t parity);
void prj_serial_write_locked(int fd, const uint8_t* data, size_t len);
// The slot of ePrjCmd cmd, or null; the count of its command bytes.
const uint8_t* prj_cmd_slot(const projector_cmd& c, int cmd);
size_t prj_slot_len(const uint8_t* slot);
// The HDBaseT projector has settings of its own (a type name).
bool hdbt_prj_configured();
