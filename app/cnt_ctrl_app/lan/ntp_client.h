// Time synchronisation with the server.
#pragma once

// The time task. Not built yet: returns at once.
void* ProcNtpClientTask(void* argP);
