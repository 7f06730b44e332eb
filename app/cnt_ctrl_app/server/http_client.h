// Synchronous HTTP requests over libcurl: one request per call on the calling
// task, the answer body collected into the caller's buffer.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

typedef enum {
    eHTTP_ACT_TYPE_POST = 0,
    eHTTP_ACT_TYPE_GET = 1,
    eHTTP_ACT_TYPE_DELETE = 2,
} eHttpActType;

typedef enum {
    eHTTP_CONTENT_TYPE_JSON = 0,
    eHTTP_CONTENT_TYPE_FORM_DATA = 1,
} eHttpContenType;

// Answer buffers: the AI server and the face services, the screens.
constexpr size_t HTTP_RSP_BUF_LEN = 500000;
constexpr size_t HTTP_SMALL_RSP_BUF_LEN = 500;
constexpr size_t HTTP_COOKIE_BUF_LEN = 500;

// Settings of every request, read once at start.
struct HttpClientSettings {
    std::string caFile;  // trust anchors (PEM); empty: the system's store
    long timeoutS = 30;  // bound on a whole transfer
    long connectTimeoutS = 7;
    std::string hwFaceDomain = "myhuaweicloud.com";  // the cloud face service's domain
    std::string screenCaFile;                        // the conference screens' trust anchors; empty: caFile
};
// Reads /opt/smp86xx/config/http_client (lines name=value: "ca_file",
// "timeout_s", "hw_face_domain", "screen_ca_file") and runs libcurl's global set-up. Once, at start.
int HttpClientInit();
void HttpClientSetSettings(const HttpClientSettings& s);
HttpClientSettings HttpClientGetSettings();

// Where write_data appends: the buffer (zero-filled by the caller), its
// capacity and what it holds so far.
struct HttpRspSink {
    char* buf;
    size_t cap;
    size_t len;
    bool full;  // a chunk did not fit: nothing more is appended
};
size_t write_data(void* buffer, size_t size, size_t nmemb, void* stream);

// returnData holds HTTP_RSP_BUF_LEN bytes unless rspCap says otherwise.
int ExecCurlAction(int contentType, int actTyp, const char* url, const char* postData, const char* headerData,
                   char* returnData, long* httpRsp, size_t rspCap = HTTP_RSP_BUF_LEN);
int ExecCurlActionCookies(int contentType, int actTyp, const char* url, const char* postData, const char* headerData,
                          char* returnData, long* httpRsp, const char* setCookiesD, char* getCookiesD,
                          size_t rspCap = HTTP_SMALL_RSP_BUF_LEN, size_t cookieCap = HTTP_COOKIE_BUF_LEN,
                          const char* caFile = nullptr);  // caFile: in place of the setting's

// A multipart/form-data field: name and text value.
using HttpFormFields = std::vector<std::pair<std::string, std::string>>;
int ExecKsFormatCurlAction(int actTyp, const char* url, const HttpFormFields* postData, char* returnData, long* httpRsp,
                           size_t rspCap = HTTP_RSP_BUF_LEN);

// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ (form and query
// values, path parts).
std::string HttpUrlEncode(const std::string& text);
