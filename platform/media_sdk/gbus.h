// The processor's low-level device and its register bus.
#pragma once

#include "platform/media_sdk/rm_types.h"

struct llad;
struct gbus;

// Opens the processor's low-level device by name ("0"); NULL on failure.
struct llad* llad_open(const char* deviceName);
void llad_close(struct llad* pLlad);
// Opens the register bus on an open device; NULL on failure.
struct gbus* gbus_open(struct llad* pLlad);
void gbus_close(struct gbus* pGbus);
RMuint32 gbus_read_uint32(struct gbus* pGbus, RMuint32 address);
void gbus_write_uint32(struct gbus* pGbus, RMuint32 address, RMuint32 data);
