// Cable electric clock on the USB-serial port.
#pragma once

// Sends the clock its frames on every sixth tick: the on/off status, then
// the local time while it is on.
void proc_elec_clock();
