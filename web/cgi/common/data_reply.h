// The getting programs that print a JSON side file: the file's text, or a
// default when it cannot be opened, as a data reply.
#pragma once

#include <cstddef>

// Reads at most max bytes of the file (the default text when it cannot be
// opened) and prints { "success" : "true", then memberOpening, the text up to
// its first zero byte and "}". A read error answers the status reply for
// CGI_READ_FILE_FAILED. Returns the exit status: 0, or 4.
int cgi_print_json_file(const char* file_name, size_t max, const char* defaultText, const char* memberOpening);
