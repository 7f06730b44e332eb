// Registers the calls that lower modules make upwards (store and device hooks).
#pragma once

// Called once at start, before any module task runs.
void RegisterModuleHooks();
