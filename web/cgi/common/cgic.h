// cgic-style access to the request of a CGI program, over cgicc's parser:
// the form fields with cgic's rules, the answer stream and the header line.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

typedef enum {
    cgiFormSuccess = 0,
    cgiFormTruncated = 1,
    cgiFormBadType = 2,
    cgiFormEmpty = 3,
    cgiFormNotFound = 4,
    cgiFormConstrained = 5,
    cgiFormNoSuchChoice = 6,
    cgiFormMemory = 7,
} cgiFormResultType;

// Where the answer goes (standard output in the programs).
extern FILE* cgiOut;

// The program's entry point, called after the request was parsed; its
// result is the exit status.
int cgiMain();
// Called in place of cgiMain when the request could not be parsed: it must
// change nothing and send nothing. The common one answers the status reply
// for CGI_FAILED with exit status 1; a program whose answer does not depend
// on the request defines its own.
int cgiRefused();

// Bodies larger than this are not read; the request is refused.
#define CGI_MAX_CONTENT_LENGTH (1024 * 1024)

// Parses a request: env gives the CGI variables (REQUEST_METHOD,
// QUERY_STRING, CONTENT_TYPE, CONTENT_LENGTH), body is what stands on
// standard input. Replaces the form held so far. 0, or -1 when the request
// could not be parsed (a malformed or too large CONTENT_LENGTH, a body
// shorter than it, a form cgicc refuses): the form is then empty and
// cgiFormLoadError says why.
int cgiFormLoad(const std::function<std::string(const char*)>& env, const std::string& body);
// Parses this process's request (environment and standard input).
int cgiFormLoadProcess();
// Why the last request was refused, "" when it was parsed.
const char* cgiFormLoadError();
// Number of fields of the form held.
size_t cgiFormFieldCount();

// The first field of that name (names compare exactly). Values end at their
// first NUL byte.

// Copies at most max - 1 bytes of the value, dropping every CR and LF, and
// terminates it. Success, Truncated, Empty or NotFound (result "").
cgiFormResultType cgiFormStringNoNewlines(const char* name, char* result, int max);
// The value as a decimal integer (blanks skipped, optional sign, stops at the
// first non-digit, saturating at the int range). A missing or empty field, or
// one that does not start with a digit or sign, gives defaultV.
cgiFormResultType cgiFormInteger(const char* name, int* result, int defaultV);
// Success when the field is present, whatever its value; else NotFound.
cgiFormResultType cgiFormCheckboxSingle(const char* name);
// Index of the first choice text equal to the value (case-sensitive); a
// missing field or a value not in the list gives defaultV.
cgiFormResultType cgiFormSelectSingle(const char* name, const char* const* choicesText, int choicesTotal, int* result,
                                      int defaultV);
// Radio buttons: the same rule as a select.
cgiFormResultType cgiFormRadio(const char* name, const char* const* valuesText, int valuesTotal, int* result,
                               int defaultV);

// Prints "Content-type: <mimeType>" and an empty line, both ended by CR LF.
void cgiHeaderContentType(const char* mimeType);
