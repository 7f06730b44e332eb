// Projector input selection: what the projectors show and the channel
// commands that follow the chosen source.
#pragma once

// The channel command (ePrjCmd) for input inputType on projector prjId (0
// first, 1 HDBaseT): CHNN1 plus the projector's channel-map byte for inputs 1
// to 4, CHNN1 for any other input.
int cnt_get_prj_input_channel(int prjId, int inputType);
// The general entry: a local source, broadcast video (4) or none (0).
void proj_ctrl_set_input(int inputType);
// A local source becomes the default and shown source, with its audio.
void proj_ctrl_select_def_input(int inputType);
// The same without touching the audio (broadcast end or forced broadcast).
void proj_ctrl_force_def_input(int inputType);
// Sends the channel of an input to the working projectors.
void proj_send_input_channel(int inputType);
