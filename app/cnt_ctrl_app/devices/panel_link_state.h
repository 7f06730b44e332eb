// Panel link internals shared by the writer/state file and the receive task.
#pragma once

// The port descriptor, -1 while closed.
int PanelLinkPortFd();
// Closes the port and puts the link state back to its start values.
void PanelLinkStateReset();
// PanelLinkOpenPort; report false leaves out the error lines (the reopen loop
// reports only the first failure of a run).
int PanelLinkOpenPortQuiet(bool report);
