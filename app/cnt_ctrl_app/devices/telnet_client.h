// Recorder telnet client.
#pragma once

// Sets the recording LEDs from the recorder's state (the panel configuration
// push). Not built yet: does nothing.
void SendReachRecLedToPanel();
