// Face-camera receiver: the camera posts the faces it sees as JSON over HTTP
// to port 8091; the first face of each report goes to the face-AI task. No
// HTTP answer is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint16_t CAMERA_HTTP_PORT = 8091;
// Connections served at once; a new one takes the place of the one nearest
// its deadline.
constexpr int CAMERA_CONN_MAX = 8;
// Connection threads at once, shut-down ones still ending included; more
// connections are closed at once.
constexpr int CAMERA_THREADS_MAX = 2 * CAMERA_CONN_MAX;
// Largest body taken.
constexpr long CAMERA_BODY_MAX = 2 * 1024 * 1024;
// Header lines read before the request is given up.
constexpr int CAMERA_HEADER_LINES_MAX = 64;
// A request not received whole this long after its accept is dropped.
constexpr int CAMERA_REQUEST_DEADLINE_S = 10;

// The accept loop; never returns.
void* CameraImageHttpRcvTask(void* argP);
// Serves one connection and closes it.
void CameraHttpReqProc(int clientFd);

// Reads one line (at most size - 1 characters) from the socket: CR LF and a
// lone CR become LF; zero-terminated. The count stored; a failed read ends
// the line.
int get_line(int sock, char* buf, int size);

// The value of a "Content-Length:" header line (any letter case, optional
// white space after the colon): 1 .. CAMERA_BODY_MAX; 0 when the line is
// another header; -1 when the value is missing, malformed or out of range.
long CameraContentLength(const char* line);
// The first face of a report body: "type", ':', 0 or 1, then "faces", '[',
// and a quoted text. False when any of these is missing.
bool CameraFirstFace(const char* body, std::string* face);
