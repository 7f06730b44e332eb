#include "app/cnt_ctrl_app/devices/serial_locks.h"

// Statically initialised: usable before any module start-up runs.
pthread_mutex_t MutexComSerial = PTHREAD_MUTEX_INITIALIZER;
