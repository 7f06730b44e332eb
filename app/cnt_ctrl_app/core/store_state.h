// Runtime state of the room: the state record, device id, RF state and device tables.
#pragma once
