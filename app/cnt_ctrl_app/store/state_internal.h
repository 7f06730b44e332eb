// Store internals shared by the state files: start-up clears and the file writer.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Clear the runtime state record (single values, outlets, broadcast session).
void state_record_clear();
// Clear the intercom call (idle, no peer, no port).
void state_ip_talk_clear();
// Clear the RF arrays of the record and the online mask.
void state_rf_clear();
// Clear the 32 wall-box report entries.
void state_86box_clear();
// Clear the microphone state filter.
void state_mic_filter_clear();

// Start-up steps of the device id and the watchdog flag (device_id.cpp).
void load_device_id();
void load_wdg_enable();
