// The local link's server side: 127.0.0.1:18000, one open-API client at a
// time (one silent for 18 s gives way to one waiting), 0x7E/0x7D frames
// carrying a 16-bit type and a 16-bit length.
#pragma once

#include <cstdint>

constexpr uint16_t LOCAL_SERVER_PORT = 18000;

// Raw frame: type (2 bytes, big-endian), body length (2 bytes, big-endian), body.
constexpr uint16_t LOCAL_FRAME_TYPE_JSON = 1;
constexpr uint16_t LOCAL_FRAME_TYPE_KEEP_ALIVE = 2;
constexpr uint32_t LOCAL_FRAME_HEAD_LEN = 4;
// Largest body sent, so that the escaped frame fits a 65535-byte buffer.
constexpr uint32_t LOCAL_FRAME_MAX_TX_BODY = 32761;
// Largest raw frame received; a longer one is discarded whole.
constexpr uint32_t LOCAL_FRAME_MAX_RX = 65535;

// Writes 0x7E, the escaped dataLen bytes and 0x7E into msgBuf (room for
// 2 * dataLen + 2 bytes); returns the number of bytes written.
uint32_t packetByteStream(const uint8_t* dataByte, uint32_t dataLen, uint8_t* msgBuf);

// Checks one unescaped frame and acts on it: a keep-alive is answered, a JSON
// message goes to the first parser that accepts it; anything else is dropped.
void tarvoSrvJsonMsgProcess(const uint8_t* dataP, uint32_t pkg_len);

// Frames `data_len` bytes as a JSON frame and sends it on fd. 0 when the
// whole frame went out; -1 when fd is negative, the body is over 32761
// bytes, or the send failed or timed out (the client is then dropped).
int SendDataToTcpClient(int fd, const char* p_data, uint32_t data_len);
// Sends the keep-alive frame on fd (nothing when fd is negative).
int SendKeepAliveRspToTcpClient(int fd);
// Sends the keep-alive frame to the connected client, if any.
void SendKeepAliveRspToZEMP();

// The receiving task; never returns.
void* LocalServerTask(void* argP);

// Pieces of the task, for tests and fuzzing.
// Listening socket on 127.0.0.1:port (SO_REUSEADDR, backlog 1), or -1; a
// port another program listens on ends the process.
int LocalServerListen(uint16_t port);
// Accepts one client on serverSock and serves it until it closes or fails,
// or, while another client waits to be accepted, until it has sent nothing
// for the take-over time. -1 when the accept failed.
int LocalServerServeOne(int serverSock);
// Feeds received bytes to the frame assembler; every completed frame is
// processed at once.
void LocalServerRxBytes(const uint8_t* data, uint32_t len);
// Empties the frame assembler (a new client starts clean).
void LocalServerRxReset();
// The connected client's socket, -1 when none.
int LocalServerClientSock();
// How long a client may stay silent while another waits (default 18000 ms).
void LocalServerSetIdleTakeoverMs(int ms);
// How long one frame may take to go out before the client is dropped
// (default 3000 ms).
void LocalServerSetSendTimeoutMs(int ms);
