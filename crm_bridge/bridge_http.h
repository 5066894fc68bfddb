// HTTP side of the bridge's wire protocol: reading a request, its headers and query, the
// allowed origins, the route it takes, bearer tokens and the reply's header block.
#pragma once

#include <stdint.h>

enum {
    CRM_REQUEST_MAX = 8191,     // bytes of a request that are read
    CRM_ORIGINS_MAX = 8,
    CRM_ORIGIN_MAX = 159,
    CRM_ORIGINS_TEXT_MAX = 899,
    CRM_TOKEN_MAX = 79,
    CRM_REPLY_HEADER_SIZE = 700,
    CRM_BODY_MAX = 2047,        // bytes of a request's body that are kept
    CRM_PAIR_CODE_MAX = 15,
    CRM_PAIR_REPLY_MS = 60000,  // how long after an approval GET /pair hands out the token
};

struct crm_origin_list {
    char items[CRM_ORIGINS_MAX][CRM_ORIGIN_MAX + 1];
    int32_t count;
};

struct crm_request {
    int32_t upgrade;            // the request asks for a WebSocket
    char method[8];             // empty when the first word is longer than 7 bytes
    char target[160];
    char path[160];             // the target up to its first '?'
    char origin[CRM_ORIGIN_MAX + 1];   // empty when missing or longer than 159 bytes
    char authorization[120];
    char body[CRM_BODY_MAX + 1];   // the text after the first empty line
};

// The pairing as GET /pair answers about it: the bridge keeps it under its lock.
struct crm_pairing {
    int32_t state;                          // a pairing_state
    char code[CRM_PAIR_CODE_MAX + 1];       // the pending code, "" until the first POST /pair
    char origin[CRM_ORIGIN_MAX + 1];        // the origin of the POST /pair that asked for it
    char reply_token[CRM_TOKEN_MAX + 1];    // the token GET /pair hands out; "" when none or wiped
    uint64_t reply_since;                   // when reply_token was set (ms, the bridge's clock)
};

enum crm_pair_answer {
    CRM_PAIR_ANSWER_PENDING,    // {"status":"pending"}
    CRM_PAIR_ANSWER_PAIRED,     // {"status":"paired","token":<reply_token>}
    CRM_PAIR_ANSWER_DENIED,     // {"status":"denied"}
};

enum crm_route {
    CRM_ROUTE_UPGRADE,
    CRM_ROUTE_PREFLIGHT,
    CRM_ROUTE_FORBIDDEN,
    CRM_ROUTE_PAIR_POST,
    CRM_ROUTE_PAIR_GET,
    CRM_ROUTE_STATUS,           // this and the routes below need the bearer token
    CRM_ROUTE_EVENTS,
    CRM_ROUTE_COMMAND,
    CRM_ROUTE_NOT_FOUND,
};

// How much of data is the request: 0 while its header block (up to the first empty line)
// is incomplete, else the header block plus its Content-Length body, at most 8191.
int32_t crm_bridge_request_length(const char *data, int32_t len);

// 1 when the body of the len bytes of request at data came whole: the header block ended,
// and the bytes after it are as many as its Content-Length says (or more), at most 2047
// (what a request's body holds), with no NUL byte among them. A POST /command whose body is
// not whole is refused: a cut body may read as another command.
int32_t crm_bridge_command_body_whole(const char *data, int32_t len);

// Splits the NUL-terminated request text into request.
void crm_bridge_request_parse(const char *text, crm_request *request);

// The value of the first header line named name (letter case ignored), after the spaces
// that follow its colon, up to the next carriage return, cut to out_size - 1; "" if none.
void crm_bridge_header_get(const char *request, const char *name, char *out, int32_t out_size);

// The value after the first "name=" in the query of target, up to '&', a blank or a
// carriage return, cut to out_size - 1. Returns 1 when the parameter is there, else 0.
int32_t crm_bridge_query_get(const char *target, const char *name, char *out, int32_t out_size);

// The after= parameter of GET /events: decimal with an optional sign, saturated to 32
// bits; no digits or no parameter give 0.
int32_t crm_bridge_query_after(const char *target);

// The token= value on the request line of an upgrade (before the first CRLF), up to '&', a
// blank or a carriage return; "" when the first token= of the request is not there or the
// value is longer than out_size - 1 (a cut token must not match).
void crm_bridge_upgrade_token(const char *request, char *out, int32_t out_size);

// The token after "Bearer " (letter case ignored) in an Authorization value, or null.
const char *crm_bridge_bearer_token(const char *authorization);

// 1 when given equals the non-empty active token; the time taken does not depend on where
// the two differ.
int32_t crm_bridge_token_equal(const char *given, const char *active);

// 1 when the pairing's reply token is set and was set less than reply_ms before now: only
// then may GET /pair hand it out.
int32_t crm_bridge_pair_reply_live(const crm_pairing *pairing, uint64_t now, uint64_t reply_ms);

// 1 when the pairing's reply token is set and its time is over at now: reply_ms or more
// after it was set. A reading taken before the token was set (the clock read on one
// thread, an approval stamped on another before the lock was taken) is never over.
int32_t crm_bridge_pair_reply_over(const crm_pairing *pairing, uint64_t now, uint64_t reply_ms);

// What GET /pair answers a page that asks about code from origin at now: paired while the
// reply token is live, denied after a denial, both only for the pending code (compared
// without an early exit) asked from the origin that asked for it; pending for anything else,
// which includes the right question once the reply token's time is over.
crm_pair_answer crm_bridge_pair_answer(const crm_pairing *pairing, const char *code, const char *origin,
                                       uint64_t now, uint64_t reply_ms);

// Reads the allowed origins from text (at most 899 bytes) split at commas and line breaks:
// leading and trailing spaces dropped, empty pieces skipped, the first 8 kept. An entry
// longer than 159 bytes or the literal null is dropped, never kept cut.
void crm_bridge_origins_parse(const char *text, crm_origin_list *list);

// 1 when origin is not empty and equals one of the list byte for byte.
int32_t crm_bridge_origin_allowed(const crm_origin_list *list, const char *origin);

// The route of a parsed request given the allowed origins (the token is checked by the
// caller for the routes that need it).
crm_route crm_bridge_route(const crm_request *request, const crm_origin_list *origins);

// The reply's header block for a JSON body of body_len bytes. The allowed-origin header
// carries origin, and is left out when origin is null or empty; no_store adds
// "Cache-Control: no-store" (for a body that carries a token). Returns its length.
int32_t crm_bridge_reply_header(int32_t status, const char *origin, int32_t body_len,
                                char *out, int32_t out_size, int32_t no_store = 0);
