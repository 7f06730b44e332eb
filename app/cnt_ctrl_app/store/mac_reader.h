// The box's own network interface: its name (a setting) and its MAC address.
#pragma once

#include <cstdint>
#include <string>

// Name of the box's network interface ("eth0" unless set); names longer than
// 15 characters or holding '/' are refused.
void SetDevNetIfName(const char* ifName);
std::string GetDevNetIfName();
// Copies the interface's six-byte MAC address into bufP, read from
// /sys/class/net/<if>/address. 0, or -1 (null bufP, file missing or malformed).
int GetDevLocalMacAddr(uint8_t* bufP);
