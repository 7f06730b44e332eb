/*
 * Reads a settings file completely before printing, so the header goes out only once it is known
 * whether file text, default text or an error status follows.
 */
#include "web/cgi/common/data_reply.h"

#include <cstring>
#include <vector>

#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/key_list.h"

int cgi_print_json_file(const char* file_name, size_t max, const char* defaultText, const char* memberOpening)
{
    std::vector<char> text(max, '\0');
    size_t len = 0;
    const int rc = cgi_read_text_file(file_name, text.data(), max, &len);
    if (rc == CGI_OPEN_FILE_FAILED) {
        cgi_data_reply_print(memberOpening, defaultText, std::strlen(defaultText));
        return 0;
    }
    if (rc != CGI_SUCCESS) {
        cgi_response_print(static_cast<cgi_result_t>(rc), nullptr);
        return rc;
    }
    // Bounded by len because a file that fills the buffer leaves no terminator.
    cgi_data_reply_print(memberOpening, text.data(), strnlen(text.data(), len));
    return 0;
}
