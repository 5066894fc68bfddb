// Fuzzes the bridge's HTTP side: the request's length, its parse and route, headers, query
// values and tokens, the origin list, GET /pair's answer, the command record of a body and
// the JSON texts made from the request's bytes. Each output must stay inside its buffer and
// hold valid text.

#include "crm_bridge/bridge_events.h"
#include "crm_bridge/bridge_http.h"
#include "crm_bridge/bridge_json.h"
#include "crm_bridge/crm_bridge.h"

#include "fuzz_utf8_check.h"

#include <stdlib.h>
#include <string.h>

static void fuzz_check_terminated(const char *out, size_t size)
{
    if (memchr(out, 0, size) == NULL) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int32_t len = size > CRM_REQUEST_MAX ? CRM_REQUEST_MAX : (int32_t)size;
    char *text = (char *)malloc(CRM_REQUEST_MAX + 1);
    memcpy(text, data, len);
    text[len] = 0;

    int32_t need = crm_bridge_request_length(text, len);
    if (need < 0 || need > CRM_REQUEST_MAX) abort();
    int32_t whole = crm_bridge_command_body_whole(text, len);
    if (whole != 0 && whole != 1) abort();

    static crm_request request;
    crm_bridge_request_parse(text, &request);
    fuzz_check_terminated(request.method, sizeof request.method);
    fuzz_check_terminated(request.target, sizeof request.target);
    fuzz_check_terminated(request.origin, sizeof request.origin);
    fuzz_check_terminated(request.authorization, sizeof request.authorization);
    fuzz_check_terminated(request.body, sizeof request.body);
    if (strncmp(request.path, request.target, strlen(request.path)) != 0 || strchr(request.path, '?')) abort();

    crm_origin_list origins;
    crm_bridge_origins_parse(text, &origins);
    if (origins.count < 0 || origins.count > CRM_ORIGINS_MAX) abort();
    for (int32_t i = 0; i < origins.count; i++) {
        size_t n = strlen(origins.items[i]);
        if (n == 0 || n > CRM_ORIGIN_MAX || strcmp(origins.items[i], "null") == 0) abort();
        if (origins.items[i][0] == ' ' || origins.items[i][n - 1] == ' ') abort();
    }
    crm_route route = crm_bridge_route(&request, &origins);
    if (route >= CRM_ROUTE_PAIR_POST && route != CRM_ROUTE_UPGRADE &&
        !crm_bridge_origin_allowed(&origins, request.origin))
        abort();

    char small[2], value[CRM_TOKEN_MAX + 1];
    crm_bridge_header_get(text, "Sec-WebSocket-Key", value, sizeof value);
    fuzz_check_terminated(value, sizeof value);
    crm_bridge_header_get(text, "Origin", small, 1);
    if (small[0] != 0) abort();
    crm_bridge_query_get(request.target, "code", value, 16);
    if (strlen(value) > 15) abort();
    crm_bridge_query_after(request.target);
    crm_bridge_upgrade_token(text, value, sizeof value);
    if (strlen(value) > CRM_TOKEN_MAX || strpbrk(value, "& \r")) abort();
    const char *given = crm_bridge_bearer_token(request.authorization);
    if (given && crm_bridge_token_equal(given, value) && strcmp(given, value) != 0) abort();

    // GET /pair's answer to this request's code and origin, about a pairing made of the
    // request's own bytes: paired only for exactly the pending code and origin, while the
    // reply token is set and young.
    static crm_pairing pairing;
    memset(&pairing, 0, sizeof pairing);
    pairing.state = len > 0 ? (unsigned char)text[len - 1] % 4 : PAIRING_NONE;
    crm_bridge_header_get(text, "X-Code", pairing.code, sizeof pairing.code);
    crm_bridge_header_get(text, "Origin", pairing.origin, sizeof pairing.origin);
    crm_bridge_header_get(text, "X-Token", pairing.reply_token, sizeof pairing.reply_token);
    pairing.reply_since = (uint64_t)need;
    char code[CRM_PAIR_CODE_MAX + 1];
    crm_bridge_query_get(request.target, "code", code, sizeof code);
    uint64_t now = (uint64_t)len * 16, reply_ms = CRM_PAIR_REPLY_MS;
    crm_pair_answer answer = crm_bridge_pair_answer(&pairing, code, request.origin, now, reply_ms);
    if (answer != CRM_PAIR_ANSWER_PENDING &&
        (!code[0] || strcmp(code, pairing.code) != 0 || strcmp(request.origin, pairing.origin) != 0))
        abort();
    if (answer == CRM_PAIR_ANSWER_PAIRED &&
        (pairing.state != PAIRING_PAIRED || !crm_bridge_pair_reply_live(&pairing, now, reply_ms)))
        abort();
    if (answer == CRM_PAIR_ANSWER_DENIED && pairing.state != PAIRING_DENIED) abort();

    crm_command command;
    crm_bridge_command_parse(request.body, &command);
    if (!fuzz_utf8_valid(command.cmd) || !fuzz_utf8_valid(command.number) || !fuzz_utf8_valid(command.crm_ref) ||
        !fuzz_utf8_valid(command.digits) || (command.on != 0 && command.on != 1))
        abort();

    char escaped[100];
    crm_bridge_json_escape(text, escaped, sizeof escaped);
    if (!fuzz_json_inside_valid(escaped)) abort();
    char event[CRM_EVENT_TEXT_MAX + 1];
    int32_t event_len = crm_bridge_event_format(request.method, request.target, request.origin, request.body,
                                                request.authorization, len, need, text, event, sizeof event);
    if (event_len != (int32_t)strlen(event) || !fuzz_utf8_valid(event)) abort();

    char header[CRM_REPLY_HEADER_SIZE];
    int32_t header_len = crm_bridge_reply_header(200, request.origin, len, header, sizeof header);
    if (header_len != (int32_t)strlen(header)) abort();
    free(text);
    return 0;
}
