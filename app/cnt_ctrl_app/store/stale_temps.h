// Leftovers of interrupted record writes.
#pragma once

#include <string>
#include <vector>

// Removes "<file>.tmp.XXXXXX" (the temporary file of a write that was killed
// before its rename) beside every record file the store owns. Only names of
// that exact pattern are removed, and only when no writer holds the file
// locked (a write in hand in another process); the records are left alone.
// Store start-up step, run before the records are read. Returns the number of
// files removed.
int store_remove_stale_temps();

// The board paths of every file written through the temporary-file write,
// beside which store_remove_stale_temps looks.
std::vector<std::string> store_temp_written_files();
