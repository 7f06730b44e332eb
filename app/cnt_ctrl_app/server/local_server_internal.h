// Shared between the local server's task and its send path.
#pragma once

// Makes fd the connected client (the task only).
void local_client_attach(int fd);
// Closes the connected client under the send lock (the task only).
void local_client_close();
