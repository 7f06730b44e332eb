// "projector", "projector2", "extendIO" and "classMode" of the "Config"
// message, and the hexadecimal form of command slots.
#pragma once

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>

#include "lib/records/records.h"

// Appends the command bytes of a slot (byte 0 the count) to str as "%02X"
// pairs. slotSize bounds the count (at most slotSize - 1 bytes are written);
// str needs room for 2 * (slotSize - 1) more characters and the zero.
void cvt_cmd_to_string(const uint8_t* cmd, char* str, size_t slotSize = REC_CMD_SLOT_32);

// Builders: the sub-object, or null when it cannot be made.
json_object* GenDevFisrtPrjCfgJson(const cnt_projector_cfg* prjCfgP);
json_object* GenDevSecPrjCfgJson(const cnt_projector_cfg* prjCfgP);
json_object* GenExtIoCfgJson(const central_ext_io_cfg* extIoP);
json_object* GenDevClassModeCfgJson(const cnt_smart_class_cfg* classCfgP);

// Readers: fill the (cleared) record; 0, or -1 with an error line.
int ParseDevFirstPrjCfg(json_object* prjObj, cnt_projector_cfg* prjCfgP);
int ParseDevSecPrjCfg(json_object* prjObj, cnt_projector_cfg* prjCfgP);
int ParseDevExtIoCfg(json_object* extIoObj, central_ext_io_cfg* extIoP);
int ParseDevClassModeCfg(json_object* classObj, cnt_smart_class_cfg* classCfgP);
