// WebSocket frames of the bridge (RFC 6455): the parser for a page's frames, the builder
// for the bridge's own, and Base64. Pure functions over bytes, also built for fuzzing.
#include "crm_bridge/bridge_ws.h"

#include <string.h>

int32_t crm_bridge_ws_frame_parse(const unsigned char *data, int32_t len, crm_ws_frame *frame)
{
    if (len < 2)
        return 0;
    int32_t fin = data[0] >> 7;
    int32_t reserved = (data[0] >> 4) & 7;
    int32_t opcode = data[0] & 15;
    int32_t masked = data[1] >> 7;
    int32_t length = data[1] & 127;
    int control = opcode >= 8;
    if (reserved || !masked)
        return -1;
    if (opcode != CRM_WS_OP_CONTINUATION && opcode != CRM_WS_OP_TEXT && opcode != CRM_WS_OP_BINARY &&
        opcode != CRM_WS_OP_CLOSE && opcode != CRM_WS_OP_PING && opcode != CRM_WS_OP_PONG)
        return -1;
    if (length == 127)
        return -1;
    int32_t header = 2;
    if (length == 126) {
        if (len < 4)
            return 0;
        length = (data[2] << 8) | data[3];
        header = 4;
    }
    if (length > CRM_WS_PAYLOAD_MAX || (control && (length > CRM_WS_CONTROL_MAX || !fin)))
        return -1;
    const unsigned char *key = data + header;
    header += 4;
    if (len < header + length)
        return 0;
    frame->fin = fin;
    frame->opcode = opcode;
    frame->length = length;
    for (int32_t i = 0; i < length; i++)
        frame->payload[i] = data[header + i] ^ key[i & 3];
    frame->payload[length] = 0;
    return header + length;
}

int32_t crm_bridge_ws_frame_build(int32_t opcode, const char *payload, int32_t payload_len,
                                  unsigned char *out, int32_t out_size)
{
    if (payload_len < 0 || payload_len > 65535)
        return -1;
    int32_t header = payload_len <= 125 ? 2 : 4;
    if (header + payload_len > out_size)
        return -1;
    out[0] = (unsigned char)(0x80 | (opcode & 15));
    if (header == 2) {
        out[1] = (unsigned char)payload_len;
    } else {
        out[1] = 126;
        out[2] = (unsigned char)(payload_len >> 8);
        out[3] = (unsigned char)payload_len;
    }
    if (payload_len)
        memcpy(out + header, payload, payload_len);
    return header + payload_len;
}

int32_t crm_bridge_base64_encode(const unsigned char *data, int32_t len, char *out, int32_t out_size)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    int32_t need = (len + 2) / 3 * 4;
    if (len < 0 || need + 1 > out_size)
        return -1;
    int32_t n = 0;
    for (int32_t i = 0; i < len; i += 3) {
        uint32_t v = (uint32_t)data[i] << 16;
        if (i + 1 < len)
            v |= (uint32_t)data[i + 1] << 8;
        if (i + 2 < len)
            v |= data[i + 2];
        out[n++] = alphabet[(v >> 18) & 63];
        out[n++] = alphabet[(v >> 12) & 63];
        out[n++] = i + 1 < len ? alphabet[(v >> 6) & 63] : '=';
        out[n++] = i + 2 < len ? alphabet[v & 63] : '=';
    }
    out[n] = 0;
    return n;
}
