// The download tool and the URLs given to it.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t DOWNLOAD_URL_MAX = 400;
constexpr int DOWNLOAD_APP_TIMEOUT_MS = 10 * 60 * 1000;
constexpr int DOWNLOAD_LOGO_TIMEOUT_MS = 60 * 1000;

// A server path: at most 400 bytes, beginning with "/", no white space or
// control character (so it cannot name another host).
bool DownloadPathAcceptable(const char* path, size_t len);
// "http://" + the current server's address + path; "" when no server is known.
std::string DownloadServerUrl(const std::string& path);
// Runs the board's wget: url to the board path outFile, "--" before the URL,
// no redirect followed (a redirect fails the download), killed after
// timeoutMs. Prints label, the command ("App upgrade
// command is:" ...) and "download complete, ret:%d\n". The exit status,
// -1 when it could not run or was killed.
int DownloadWithWget(const std::string& url, const char* outFile, int timeoutMs, const char* label);
// Prints a downloaded file's size (in place of listing it).
void DownloadPrintFile(const char* boardFile);
