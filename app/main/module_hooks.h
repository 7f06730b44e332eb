// Registers the calls that lower modules make upwards (one hook table per
// lower layer: store, devices, LAN services, server link, player).
#pragma once

// Called once at start, before any module task runs.
void RegisterModuleHooks();
