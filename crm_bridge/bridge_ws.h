// WebSocket side of the bridge's wire protocol: the frames a page sends, the frames the
// bridge sends, and the Base64 of the upgrade's accept value.
#pragma once

#include <stdint.h>

enum {
    CRM_WS_PAYLOAD_MAX = 2047,   // largest payload taken from a page
    CRM_WS_CONTROL_MAX = 125,
    CRM_WS_OP_CONTINUATION = 0,
    CRM_WS_OP_TEXT = 1,
    CRM_WS_OP_BINARY = 2,
    CRM_WS_OP_CLOSE = 8,
    CRM_WS_OP_PING = 9,
    CRM_WS_OP_PONG = 10,
    CRM_WS_CLOSE_UNSUPPORTED = 1003,   // close status: a kind of data the bridge does not take
    CRM_WS_CLOSE_TRY_LATER = 1013,     // close status: every place for a page is taken
};

struct crm_ws_frame {
    int32_t fin;
    int32_t opcode;
    int32_t length;                                   // payload bytes
    unsigned char payload[CRM_WS_PAYLOAD_MAX + 1];    // unmasked and NUL-terminated
};

// Reads the first frame of the len bytes at data. Returns the bytes it takes (> 0) with
// frame filled, 0 when the frame is not complete yet, or -1 on a protocol error: an
// unmasked frame, reserved bits or opcode, a 64-bit length, a payload above 2047 bytes,
// or a control frame that is fragmented or above 125 bytes.
int32_t crm_bridge_ws_frame_parse(const unsigned char *data, int32_t len, crm_ws_frame *frame);

// Writes an unmasked final frame of opcode around payload into out. Returns the frame's
// length, or -1 when it does not fit in out_size or the payload is above 65535 bytes.
int32_t crm_bridge_ws_frame_build(int32_t opcode, const char *payload, int32_t payload_len,
                                  unsigned char *out, int32_t out_size);

// Base64 (RFC 4648 alphabet, with padding) of len bytes into out; returns the text's length,
// or -1 when out_size cannot hold it and its terminator.
int32_t crm_bridge_base64_encode(const unsigned char *data, int32_t len, char *out, int32_t out_size);
