/*
 * Runs blocking libcurl transfers, each on a handle of its own, and collects the answer as
 * terminated text in a buffer the caller supplies. The JSON and form calls share exec_request,
 * while the multipart call builds its own body; both paths take their common options from
 * set_common. Body bytes arrive through write_data, and the status goes to httpRsp. The settings
 * are shared behind a mutex, and HttpClientInit has to run before the first request. A result of 0
 * means only that the transfer was attempted: when it fails, httpRsp keeps its old value, so
 * callers preset it and judge by it.
 */
#include "app/cnt_ctrl_app/server/http_client.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

std::mutex g_settingsMutex;
HttpClientSettings g_settings;

bool has_cr_lf(const char* s)
{
    return s != nullptr && strpbrk(s, "\r\n") != nullptr;
}

// What every request sets: URL, TLS, trust anchors, time-outs, body sink.
void set_common(CURL* curl, const char* url, HttpRspSink* sink, const char* caFile = nullptr)
{
    // Works on a private copy, so the lock is not held during the transfer and a later change of
    // settings does not touch this request.
    HttpClientSettings s = HttpClientGetSettings();
    if (caFile != nullptr && caFile[0] != '\0') s.caFile = caFile;
    curl_easy_setopt(curl, CURLOPT_URL, url);
    // Other schemes libcurl knows, such as file, are refused.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // This is the lowest version accepted; a newer one can still be negotiated.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host in the URL; for a numeric host it
    // must list that address.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl copies string options like this one, so s may end with this function.
    if (!s.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, s.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, s.connectTimeoutS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, s.timeoutS);
    // Keeps libcurl from using signals for time-outs, which would disturb a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
}

void set_method(CURL* curl, int actTyp, const char* postData)
{
    if (actTyp == eHTTP_ACT_TYPE_POST) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer and measures the body up to its terminator, so postData
        // must stay valid until the transfer ends and cannot carry zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postData != nullptr ? postData : "");
    } else if (actTyp == eHTTP_ACT_TYPE_DELETE) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
}

// Performs and stores the status of a completed transfer; true when completed.
bool perform(CURL* curl, long* httpRsp)
{
    // An HTTP error status such as 404 is still a completed transfer; a refused connection or a
    // time-out is not, and leaves *httpRsp alone.
    CURLcode res = curl_easy_perform(curl);
    if (res != CURLE_OK) {
        PrintErrorLine("curl perform failed:%d\n", static_cast<int>(res));
        return false;
    }
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    *httpRsp = code;
    return true;
}

// The caller frees the list, and only after the transfer, because libcurl does not copy it.
// headerData is one complete header line.
curl_slist* content_headers(int contentType, const char* headerData)
{
    curl_slist* list = curl_slist_append(nullptr, contentType == eHTTP_CONTENT_TYPE_JSON
                                                      ? "Content-Type:application/json; charset=UTF-8"
                                                      : "Content-Type:application/x-www-form-urlencoded");
    if (headerData != nullptr) list = curl_slist_append(list, headerData);
    return list;
}

// Appends the cookie list, entries joined by "\n", to out (cap bytes, kept
// terminated); what does not fit is dropped.
void copy_cookies(CURL* curl, char* out, size_t cap)
{
    curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &cookies) != CURLE_OK) return;
    // New entries go behind text already in out; a buffer without a terminator counts as full.
    size_t len = strnlen(out, cap);
    for (curl_slist* c = cookies; c != nullptr; c = c->next) {
        const size_t sep = (c == cookies) ? 0 : 1;
        const size_t n = strlen(c->data);
        // Counts separator, entry and terminator. With cap 500 and len 400, a further entry of 98
        // bytes fits (499), while one of 99 (500) ends the loop, so no entry is cut in the middle.
        if (len + sep + n >= cap) break;
        if (sep != 0) out[len++] = '\n';
        memcpy(out + len, c->data, n);
        len += n;
        out[len] = '\0';
    }
    curl_slist_free_all(cookies);
}

}  // namespace

int HttpClientInit()
{
    // Starts from the defaults, so a missing file or an absent name leaves them in force.
    HttpClientSettings s;
    std::ifstream in(board_path("/opt/smp86xx/config/http_client"));
    std::string line;
    while (std::getline(in, line)) {
        // getline leaves the CR of a CRLF line end in place, where it would become part of the
        // value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "ca_file") {
            s.caFile = value.empty() || value[0] != '/' ? value : board_path(value);
        } else if (name == "timeout_s") {
            long v = strtol(value.c_str(), nullptr, 10);
            // Text that is no number converts to 0, so "abc", "0" and "-5" all keep the current
            // time-out.
            if (v > 0) s.timeoutS = v;
        } else if (name == "hw_face_domain") {
            s.hwFaceDomain = value;
        } else if (name == "screen_ca_file") {
            s.screenCaFile = value.empty() || value[0] != '/' ? value : board_path(value);
        }
    }
    HttpClientSetSettings(s);
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? 0 : -1;
}

void HttpClientSetSettings(const HttpClientSettings& s)
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_settings = s;
}

HttpClientSettings HttpClientGetSettings()
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return g_settings;
}

// libcurl calls this for each piece of the body, and sink->len carries the position from one call
// to the next. Any result other than chunk would make libcurl abort the transfer, so dropped bytes
// are reported as taken too.
size_t write_data(void* buffer, size_t size, size_t nmemb, void* stream)
{
    const size_t chunk = size * nmemb;
    auto* sink = static_cast<HttpRspSink*>(stream);
    if (sink == nullptr || sink->buf == nullptr || sink->full) return chunk;
    // The comparison keeps one byte for the terminator: with cap 500 and 400 held, 99 more fit and
    // 100 do not. Once full is set, a later and smaller piece cannot be joined on behind the gap.
    if (sink->len + chunk >= sink->cap) {
        sink->full = true;
        return chunk;
    }
    memcpy(sink->buf + sink->len, buffer, chunk);
    sink->len += chunk;
    sink->buf[sink->len] = '\0';
    return chunk;
}

namespace {

// One JSON or form request; the cookies only where asked for.
int exec_request(int contentType, int actTyp, const char* url, const char* postData, const char* headerData,
                 HttpRspSink* sink, long* httpRsp, bool withCookies, const char* setCookiesD, char* getCookiesD,
                 size_t cookieCap, const char* caFile = nullptr)
{
    // A line break would end the header and let the rest pass as another one.
    if (has_cr_lf(headerData) || has_cr_lf(setCookiesD)) {
        PrintErrorLine("header or cookie holds CR or LF, request refused\n");
        return -1;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        PrintErrorLine("curl init failed\n");
        return -1;
    }
    set_common(curl, url, sink, caFile);
    curl_slist* headers = content_headers(contentType, headerData);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    set_method(curl, actTyp, postData);
    if (withCookies) {
        if (setCookiesD != nullptr) {
            printf("set Cookies...\n");
            // These cookies go out with this request but do not enter the list that copy_cookies
            // reads.
            curl_easy_setopt(curl, CURLOPT_COOKIE, setCookiesD);
        }
        // Turns on libcurl's cookie engine, without which there would be no cookie list to read
        // after the transfer.
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    }
    if (perform(curl, httpRsp) && withCookies && getCookiesD != nullptr) {
        printf("get Cookies...\n");
        copy_cookies(curl, getCookiesD, cookieCap);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return 0;
}

}  // namespace

int ExecCurlAction(int contentType, int actTyp, const char* url, const char* postData, const char* headerData,
                   char* returnData, long* httpRsp, size_t rspCap)
{
    if (url == nullptr || returnData == nullptr || httpRsp == nullptr) return -1;
    if (actTyp == eHTTP_ACT_TYPE_POST && postData == nullptr) return -1;
    // The answer is added behind text already in returnData, so a buffer used again must be
    // cleared first.
    HttpRspSink sink{returnData, rspCap, strnlen(returnData, rspCap), false};
    return exec_request(contentType, actTyp, url, postData, headerData, &sink, httpRsp, false, nullptr, nullptr, 0);
}

int ExecCurlActionCookies(int contentType, int actTyp, const char* url, const char* postData, const char* headerData,
                          char* returnData, long* httpRsp, const char* setCookiesD, char* getCookiesD, size_t rspCap,
                          size_t cookieCap, const char* caFile)
{
    // Unlike ExecCurlAction, this lets a POST with a null body through; set_method sends it empty.
    if (url == nullptr || returnData == nullptr || httpRsp == nullptr) {
        PrintErrorLine("curl init NULL\n");
        return -1;
    }
    HttpRspSink sink{returnData, rspCap, strnlen(returnData, rspCap), false};
    return exec_request(contentType, actTyp, url, postData, headerData, &sink, httpRsp, true, setCookiesD, getCookiesD,
                        cookieCap, caFile);
}

int ExecKsFormatCurlAction(int actTyp, const char* url, const HttpFormFields* postData, char* returnData, long* httpRsp,
                           size_t rspCap)
{
    if (url == nullptr || returnData == nullptr || httpRsp == nullptr ||
        (actTyp == eHTTP_ACT_TYPE_POST && postData == nullptr)) {
        PrintErrorLine("failed in function:%s\n", "ExecKsFormatCurlAction");
        return -1;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        PrintErrorLine("curl init failed\n");
        return -1;
    }
    HttpRspSink sink{returnData, rspCap, strnlen(returnData, rspCap), false};
    set_common(curl, url, &sink);
    curl_mime* mime = nullptr;
    if (actTyp == eHTTP_ACT_TYPE_POST) {
        // libcurl writes the Content-Type with its boundary.
        mime = curl_mime_init(curl);
        for (const auto& field : *postData) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, field.first.c_str());
            // Name and value are copied into the part, and the explicit size lets a value hold
            // zero bytes.
            curl_mime_data(part, field.second.data(), field.second.size());
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    } else if (actTyp == eHTTP_ACT_TYPE_DELETE) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
    }
    perform(curl, httpRsp);
    // The form must outlive the transfer. For GET and DELETE mime is still null, which this call
    // ignores.
    curl_mime_free(mime);
    curl_easy_cleanup(curl);
    return 0;
}

std::string HttpUrlEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Reading bytes as unsigned keeps values from 0x80 up positive, so both table indices stay
    // within 0 to 15. For example '/' is 0x2F: the halves 2 and 15 give "%2F".
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
