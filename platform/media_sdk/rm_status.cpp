/*
 * Maps status words to their constant names as static strings that callers must not free.
 */
#include "platform/media_sdk/rm_types.h"

const char* RMstatusToString(RMstatus status)
{
    // RM_NOTIMPLEMENTED and RM_ERROR_INVALID_COMMAND share values with listed names; a case for
    // either would be a duplicate and not compile.
    switch (status) {
    case RM_OK:
        return "RM_OK";
    case RM_PENDING:
        return "RM_PENDING";
    case RM_ERROR:
        return "RM_ERROR";
    case RM_NOT_IMPLEMENTED:
        return "RM_NOT_IMPLEMENTED";
    case RM_INVALIDMODE:
        return "RM_INVALIDMODE";
    case RM_PARAMETER_OUT_OF_RANGE:
        return "RM_PARAMETER_OUT_OF_RANGE";
    case RM_INVALID_PARAMETER:
        return "RM_INVALID_PARAMETER";
    case RM_FATALINVALIDPOINTER:
        return "RM_FATALINVALIDPOINTER";
    case RM_FATALOUTOFMEMORY:
        return "RM_FATALOUTOFMEMORY";
    case RM_INVALID_COMMAND:
        return "RM_INVALID_COMMAND";
    case RM_SKIP_DATA:
        return "RM_SKIP_DATA";
    case RM_TIMEOUT:
        return "RM_TIMEOUT";
    }
    // Reached by values outside the list, such as -1.
    return "RM_UNKNOWN";
}
