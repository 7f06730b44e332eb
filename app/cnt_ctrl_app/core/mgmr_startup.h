// Start-up actions of the manager task.
#pragma once

// Runs the manager task's start-up actions in order, ending with the system
// ready state. arm_tick false leaves the one-second timer unarmed (tests).
void mgmr_task_startup(bool arm_tick);
// The qm74 box's start state: outlet off, microphone on, audio applied.
void cnt_init_qm74_state();
