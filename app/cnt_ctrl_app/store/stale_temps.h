// Leftovers of interrupted record writes.
#pragma once

// Removes "<file>.tmp.XXXXXX" (the temporary file of a write that was killed
// before its rename) beside every record file the store owns. Only names of
// that exact pattern are removed; the records themselves are left alone.
// Store start-up step, run before the records are read. Returns the number of
// files removed.
int store_remove_stale_temps();
