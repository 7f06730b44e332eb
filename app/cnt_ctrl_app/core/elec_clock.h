// Cable electric clock on the USB-serial port.
#pragma once

// Clock frames of each tick (every sixth). Not built yet: does nothing.
void proc_elec_clock();
