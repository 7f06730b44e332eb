// Electric-lock opening for a signed-in card and the action after a card was
// accepted again.
#pragma once

// Opens the electric lock for the settings' lock delay (room on, lock closed,
// the relay not serving as the speaker switch).
void proc_ctrl_ele_lock_act();
// A valid card seen again during the class: the class-over alarm stops and
// starts afresh.
void IcSuccessdDelayUsedAction();
