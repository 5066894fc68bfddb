// Fuzzes the bridge's WebSocket side as the server loop drives it: frames are taken from
// the front of the received bytes until one is incomplete or breaks the protocol; each text
// payload becomes a command record. Also frames the bridge's own replies and Base64.

#include "crm_bridge/bridge_json.h"
#include "crm_bridge/bridge_ws.h"
#include "crm_bridge/crm_bridge.h"

#include "fuzz_utf8_check.h"

#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static crm_ws_frame frame;
    int32_t len = size > 8192 ? 8192 : (int32_t)size;
    int32_t used = 0;
    for (;;) {
        int32_t taken = crm_bridge_ws_frame_parse(data + used, len - used, &frame);
        if (taken == 0 || taken == -1) break;
        if (taken < 6 || taken > len - used) abort();
        if (frame.length < 0 || frame.length > CRM_WS_PAYLOAD_MAX || frame.payload[frame.length] != 0) abort();
        if (frame.opcode >= 8 && (frame.length > CRM_WS_CONTROL_MAX || !frame.fin)) abort();
        used += taken;
        if (frame.opcode == CRM_WS_OP_TEXT) {
            crm_command command;
            crm_bridge_command_parse((const char *)frame.payload, &command);
            if (strlen(command.cmd) > 15 || strlen(command.number) > 79 || strlen(command.crm_ref) > 79 ||
                strlen(command.digits) > 31 || !fuzz_utf8_valid(command.crm_ref))
                abort();
        } else {
            unsigned char out[4 + CRM_WS_CONTROL_MAX];
            int32_t n = crm_bridge_ws_frame_build(CRM_WS_OP_PONG, (const char *)frame.payload,
                                                  frame.length > CRM_WS_CONTROL_MAX ? CRM_WS_CONTROL_MAX : frame.length,
                                                  out, sizeof out);
            if (n < 2) abort();
        }
    }
    if (used > len) abort();

    char b64[64];
    int32_t n = crm_bridge_base64_encode(data, len > 45 ? 45 : len, b64, sizeof b64);
    if (n < 0 || n != (int32_t)strlen(b64) || n % 4) abort();
    return 0;
}
