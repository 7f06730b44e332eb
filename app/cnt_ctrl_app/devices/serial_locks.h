// Locks of the serial ports shared between tasks.
#pragma once

#include <pthread.h>

// Serialises the USB-serial port: opening, line settings and writes.
extern pthread_mutex_t MutexComSerial;
