// Locks of the serial ports shared between tasks.
#pragma once

#include <pthread.h>

// Serialises writes to the panel port, its speed changes and closing or
// reopening it.
extern pthread_mutex_t MutexCtrlPanel;
// Serialises the projector port.
extern pthread_mutex_t MutexPrjSerial;
// Serialises the USB-serial port: opening, line settings and writes.
extern pthread_mutex_t MutexComSerial;
