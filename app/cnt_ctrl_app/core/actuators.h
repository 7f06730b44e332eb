// Room actuators: outlets, relays, locks, hot-plug lines, reader beeper,
// electric clock and wake-on-LAN.
#pragma once
