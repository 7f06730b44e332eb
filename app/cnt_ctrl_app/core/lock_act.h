// Electric-lock opening for a signed-in card and the action after a card was
// accepted again.
#pragma once

// Opens the electric lock for a while. Not built yet: does nothing.
void proc_ctrl_ele_lock_act();
// Work after a card was accepted while the room is on. Not built yet: does
// nothing.
void IcSuccessdDelayUsedAction();
