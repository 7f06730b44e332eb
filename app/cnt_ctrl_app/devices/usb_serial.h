// The USB-serial port (ttyUSB0, else ttyUSB1): opening, line settings per
// write, drained writes and one-second reads, and its receive task.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

// ---- Line settings (pure) -------------------------------------------------------
typedef enum {
    eUSB_TIO_OK = 0,
    eUSB_TIO_BAD_BAUD = 1,    // index above 11: nothing changed
    eUSB_TIO_BAD_PARITY = 2,  // parity code above 2: only the speed changed
    eUSB_TIO_BAD_FORMAT = 3,  // data bits not 7 or 8, or stop bits not 1 or 2
} eUsbTioResult;

// Applies a baud index (the projector port's table), parity code, stop bits
// and data bits to tio, raw input and output.
eUsbTioResult UsbComApplyLineSettings(struct termios* tio, uint8_t baudRate, uint8_t evenOddBit, uint8_t stopBit,
                                      uint8_t dataBit);

// ---- The port ---------------------------------------------------------------------
// Opens the port when it is closed: raw, reads return after one second of
// silence. -1 on a qm box without the port or when no adapter is there.
// Callers hold MutexComSerial.
int CntCtrlInitUsbComPort();
// Applies a baud index, parity code, stop bits and data bits to the port,
// opening it when needed. 0, or -1 (settings the port refuses close it).
int AdjustComPortPara(uint8_t baudRate, uint8_t evenOddBit, uint8_t stopBit, uint8_t dataBit);
// Writes bytes when the port is open and waits until they are sent; write
// errors are ignored.
void CntCtrlSendInfoToUsbComPort(const uint8_t* p_dat, uint32_t dat_len);
// Like CntCtrlSendInfoToUsbComPort, then keeps the port holdMs longer before
// giving it to the next user. 0, or -1 when the port is closed.
int UsbComSendDrained(const uint8_t* p_dat, uint32_t dat_len, uint32_t holdMs);
bool UsbComIsOpen();
void UsbComClose();
// Opens the port when it is closed (under MutexComSerial). 0, or -1.
int UsbComOpen();
// One read of up to size bytes: the count, 0 after one second of silence, -1
// on an error, a hang-up or a closed port.
int UsbComRead(uint8_t* buf, size_t size);

// ---- Receive task ----------------------------------------------------------------
// How the task waits; tests step it without real waits.
struct tUsbSerialRcvIo {
    void (*sleepMs)(uint32_t ms);
};
// One pass of the receive task's loop: idle, one transparent step, or one
// sensor polling cycle and its 61-s pause.
void CtrlUsbToSerialRcvStep(const tUsbSerialRcvIo& io);
