// The CRM bridge: a loopback HTTP and WebSocket server through which a paired CRM page in
// the user's browser sends call commands to the phone and receives its call events.
#pragma once

#include <stdint.h>

enum { CRM_BRIDGE_DEFAULT_PORT = 47017 };

// One CRM command, zero-filled and then filled from the command's JSON. Every text is
// NUL-terminated; a field missing from the JSON stays empty or 0.
struct crm_command {
    char cmd[16];      // the command word, never empty when handed on
    char number[80];
    char crm_ref[80];
    char digits[32];
    int32_t on;        // 1 or 0 (mute or hold on or off)
};

// Called on the server thread without the lock, once per accepted command; the record is
// valid only during the call, so the sink copies what it keeps and returns quickly.
typedef void (*crm_command_sink)(const crm_command *command);

// Called on the server thread without the lock for each POST /pair, after the pending
// pairing is recorded. Non-zero pairs at once; 0 leaves it pending until the application
// answers with crm_bridge_pairing_result or crm_bridge_pairing_approve.
typedef int32_t (*crm_pair_sink)(const char *code, const char *origin);

enum pairing_state {
    PAIRING_NONE = 0,
    PAIRING_PENDING = 1,
    PAIRING_PAIRED = 2,
    PAIRING_DENIED = 3,
};

// Starts serving on 127.0.0.1:port (47017 when port <= 0). origins: allowed page origins
// separated by commas or line breaks; token: the bearer token accepted, empty for none.
// Null texts count as empty. Returns 0 when serving (also when it already was: then the
// arguments are ignored), -1 when the socket cannot be made, -2 when binding or listening
// fails (one attempt: it never waits for the port), -3 when the server thread cannot be
// created or an earlier one is still alive. Caller's (UI) thread.
int32_t crm_bridge_start(int32_t port, const char *origins, const char *token,
                         crm_command_sink command_sink, crm_pair_sink pair_sink);

// Ends the server thread (waiting up to 2 s; a client answered just before keeps up to
// 500 ms to close first) and resets every WebSocket client. The pairing
// state, registration text and event ring carry over into the next start. Caller's thread.
void crm_bridge_stop(void);

// The registration word for GET /status, cut to 31 bytes; null or empty stores "offline".
// Ignored while stopped. Caller's thread.
void crm_bridge_set_registration(const char *text);

// Replaces the active bearer token (null counts as empty), cut to 79 bytes; the WebSocket
// clients, which opened with the token before, are cut off when it changes. Caller's thread.
void crm_bridge_set_token(const char *token);

// The time a request has from its accept before it is answered as far as it came (and a
// connection that sent nothing is reset): ms, or 500 ms when ms <= 0. For tests that must
// tell a request served at once from one served at its deadline. Caller's thread.
void crm_bridge_request_time_set(int32_t ms);

// How long after an approval GET /pair hands the token to the page that asked: ms, or 60 s
// when ms <= 0; after it the answer is pending and the token is wiped from the reply (it
// stays the active one). For tests that must see that time end without waiting it out.
// Caller's thread.
void crm_bridge_pairing_reply_time_set(int32_t ms);

// The configured port, 47017 before the first start. Any thread.
int32_t crm_bridge_port(void);

// Settles the pending pairing: it applies when code is null, when no code is pending, or
// when code is the pending one. Approved with a non-empty token: that token becomes the
// active one and the page's answer; otherwise the pairing is denied. Caller's thread.
void crm_bridge_pairing_result(const char *code, int32_t approved, const char *token);

// Makes a new token and settles the pairing of code as paired with it, copying the token
// to out (cut to out_size - 1). Returns 0 on success; -1 when no token could be made (the
// pairing is settled as denied); -2 when code is not null, a code is pending and code is
// not it (nothing changes). On -1 and -2 out receives the empty string. Caller's thread.
int32_t crm_bridge_pairing_approve(const char *code, char *out, int32_t out_size);

// Writes 32 lower-case hexadecimal digits from 16 random bytes and a terminator to out
// (33 bytes). Returns 0, or -1 when the random draw fails (out untouched). Any thread.
int32_t crm_bridge_token_generate(char *out);

// Stores one call event in the ring of the last 48 (for GET /events) and sends it at once
// to every WebSocket client. Null texts count as empty; direction is "in" or else "out".
// Caller's (UI) thread; never blocks on a client.
void crm_bridge_push_event(const char *event, const char *crm_ref, const char *number,
                           const char *name, const char *direction, int32_t duration,
                           int32_t sip_code, const char *status);

// crm_bridge_push_event with an empty name and the direction "out". Caller's thread.
void crm_bridge_push_outgoing_event(const char *event, const char *crm_ref,
                                    const char *number, int32_t duration, int32_t sip_code,
                                    const char *status);

enum crm_command_result {
    CRM_COMMAND_DONE = 0,       // handed to the sink: {"ok":true}
    CRM_COMMAND_MISSING = -1,   // no cmd: {"ok":false,"error":"missing cmd"}
    CRM_COMMAND_TOO_LONG = -2,  // number, crm_ref or digits does not fit: {"error":"too-long"}
};

// Fills a crm_command from the JSON text and hands it to the command sink when its cmd is
// not empty and every field fits whole; writes the reply text of the result (cut to
// reply_size - 1) and returns the result. A cut number could dial another number, so a
// field that does not fit refuses the whole command. Server thread (POST /command and
// WebSocket text frames).
int32_t crm_bridge_command_handle(const char *json, char *reply, int32_t reply_size);

enum crm_accept_next {
    CRM_ACCEPT_WAIT,        // nothing was waiting: back to the wait for the listener
    CRM_ACCEPT_NEXT,        // the peer's own doing: take the next connection at once
    CRM_ACCEPT_BACK_OFF,    // leave the listener alone for a moment before trying again
};

// What the server loop does after accept failed with error (a Windows Sockets code). A
// connection its peer reset or abandoned before it was taken costs the others nothing; any
// other failure (out of sockets or memory, for one) may well persist, and trying again at
// once would spin the loop. Any thread.
crm_accept_next crm_bridge_accept_failed(int32_t error);
