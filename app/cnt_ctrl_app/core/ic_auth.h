// Identity authentication: cards, faces and QR codes.
#pragma once

// Card keep-alive of each tick, and the local card check when the server did
// not answer in time. Not built yet: do nothing.
void proc_ic_id_keep_alive();
void proc_ic_info_auth_after_time_out();
