#include "app/cnt_ctrl_app/devices/serial_locks.h"

// Statically initialised: usable before any module start-up runs.
pthread_mutex_t MutexCtrlPanel = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t MutexPrjSerial = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t MutexComSerial = PTHREAD_MUTEX_INITIALIZER;
