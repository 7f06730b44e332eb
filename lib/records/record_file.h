// File I/O of the binary settings records: reads that tell a missing file
// from an unreadable one, and the one write path (temporary file in the same
// folder, renamed into place).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// Results of record_file_read besides a byte count.
#define RECORD_FILE_MISSING (-2)  // the file does not exist
#define RECORD_FILE_NO_OPEN (-1)  // it exists but cannot be opened

// Reads up to size bytes from offset of the board path absPath (root prefix
// applied). Returns the number of bytes read (0..size), RECORD_FILE_MISSING or
// RECORD_FILE_NO_OPEN.
long record_file_read(const char* absPath, void* buf, size_t size, size_t offset = 0);

// Size of the file at a board path, or -1 when it cannot be examined.
long record_file_size(const char* absPath);

// Writes size bytes as the new beginning of the file at a board path: the
// image goes to a temporary file in the same folder (created with its parent
// folders), followed by the old file's bytes beyond size when the old file is
// longer, and is renamed over the file; the temporary file stays locked
// (flock) by the writer until then. A power cut or a concurrent reader
// sees the old bytes or the new ones, never a mix. A new file gets mode (0600
// for files that hold secrets); an existing one keeps its mode, narrowed to
// mode. A symbolic link is written through to its target. 0, or -1 (nothing
// changed).
int record_file_write(const char* absPath, const void* buf, size_t size, mode_t mode = 0644);

// Replaces the whole file with the given bytes (text side files). Same
// temporary-file path as record_file_write, without keeping any tail.
int record_file_replace(const char* absPath, const void* buf, size_t size, mode_t mode = 0644);

// Number of successful record_file_write/record_file_replace calls in this
// process (tests count writes with it).
uint64_t record_file_write_count();

// Sum of the bytes taken as unsigned values, in wrapping 32-bit arithmetic.
uint32_t record_byte_sum(const void* buf, size_t size);
