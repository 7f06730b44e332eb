// The LAN frame: 0x68, N (16-bit little-endian), 0x68, command, ten-character
// device id, payload, 8-bit sum of command, id and payload, 0x03. N is 12 plus
// the payload length; the datagram is N + 5 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t LAN_FRAME_HEAD = 0x68;
constexpr uint8_t LAN_FRAME_END = 0x03;
constexpr size_t LAN_DEV_ID_LEN = 10;
constexpr size_t LAN_FRAME_CMD_OFS = 4;
constexpr size_t LAN_FRAME_ID_OFS = 5;
constexpr size_t LAN_FRAME_PAYLOAD_OFS = 15;
// Frame bytes around the payload.
constexpr size_t LAN_FRAME_OVERHEAD = 17;
// The send buffer's size bounds the payload.
constexpr size_t LAN_SEND_BUF_LEN = 2048;
constexpr size_t LAN_MAX_PAYLOAD = LAN_SEND_BUF_LEN - LAN_FRAME_OVERHEAD;

// The multicast group of ports 7805 and 7806, in host byte order.
constexpr uint32_t LAN_MCAST_GROUP = 0xE70A0554;  // 231.10.5.84
constexpr uint16_t LAN_ANNOUNCE_PORT = 7805;
constexpr uint16_t LAN_REPLY_PORT = 7806;
constexpr uint16_t LAN_CMD_PORT = 8205;
constexpr uint16_t LAN_REPORT_PORT = 8206;
constexpr uint16_t LAN_P2P_PORT = 8207;
constexpr uint16_t LAN_MQTT_PORT = 8883;

enum eLanCmd : uint8_t {
    SERVER_CMD_ANNOUNCE = 0x20,
    CNT_CMD_POWER_OFF = 0x24,
    SERVER_CMD_ANNOUNCE_RELAY = 0x28,
    SERVER_CMD_ANNOUNCE_RELAYED = 0x29,
    SERVER_CMD_SET_IP = 0x3F,
    SERVER_CMD_SET_REC_CFG = 0x4B,
    SERVER_CMD_GET_REC_CFG = 0x4C,
    CNT_CMD_COMM_CFG_REPORT = 0x4F,
    DEV_CMD_AUTO_FIND = 0x81,
    DEV_CMD_AUTO_FIND_RSP = 0x82,
    DEV_CMD_AUTO_IP_CFG = 0x83,
    DEV_CMD_AUTO_IP_CFG_RSP = 0x84,
    SERVER_CMD_IC_DATA_INFO = 0x89,
    SERVER_CMD_GET_INFO_CMD = 0x8B,
    SERVER_CMD_SET_INFO_CMD = 0x8C,
    P2P_CMD_SET_RF_NAME = 0x8D,
    P2P_CMD_SNIFFER = 0x8F,
    SNIFF_CMD_PROXY = 0x90,
    SNIFF_CMD_ECHO = 0x91,
    P2P_CMD_DATA = 0xA0,
    P2P_CMD_CONNECT = 0xA1,
    P2P_CMD_RF_ONLINE = 0xA2,
    LINK_PC_CMD_HEARTBEAT = 0xF0,
    LINK_PC_CMD_REPORT = 0xF1,
};

// The frame check: N when both 0x68 bytes, the length (N + 5), the sum and
// the end byte hold; else 0. Receivers take a frame only when N > 11.
uint16_t ValidateData(const uint8_t* p_data, size_t data_len);
// The 8-bit sum of n bytes (carries dropped).
uint8_t LanSum(const uint8_t* p, size_t n);
// Builds a frame from the own device id into out (at least data_len + 17
// bytes). Returns the frame length, or 0 when the payload is too long.
size_t LanBuildFrame(uint8_t cmd, const uint8_t* p_data, size_t data_len, uint8_t* out);

// Sends one frame to peer_addr (network order) : peer_port (host order) on the
// shared send socket. Nothing is sent to 0.0.0.0, 255.255.255.255 or port 0.
void SendDataToPeer(uint32_t peer_addr, uint16_t peer_port, uint8_t cmd, const uint8_t* p_data, size_t data_len);
// SendDataToPeer to the current server on port 8206, only while a server is
// known and the box has an address.
void SendDataToServer(uint8_t cmd, const uint8_t* p_data, size_t data_len);
// Sends a ready-made datagram unchanged (relays); same address rules.
void SendProxyDataToPeer(const uint8_t* p_data, size_t data_len, uint32_t peer_addr, uint16_t peer_port);
