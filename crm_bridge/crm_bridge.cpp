// The CRM bridge's server: start and stop, the shared state under its one lock, and the
// server thread that accepts, reads, writes and closes; the wire protocol itself is parsed
// and encoded by the pure functions of bridge_http, bridge_json, bridge_events, bridge_ws.
//
// Wire protocol: HTTP/1.1 on 127.0.0.1 (port 47017 by default), one request per connection,
// JSON replies with "Connection: close" and CORS headers for the page's allowed Origin.
//   OPTIONS <any>        200, empty body; no Origin or token needed
//   POST /pair           {"code":"XXXXXX","status":"pending"} (or "paired" with "token")
//   GET  /pair?code=X    {"status":"pending"}, {"status":"denied"}, {"status":"paired","token":T}
//                        (the token only in the 60 s after the approval; then pending again)
//   GET  /status         {"ok":true,"port":N,"registration":"online|connecting|offline"}
//   GET  /events?after=N {"events":[crm_event,...],"last":N}, oldest first
//   POST /command        body {"cmd","number","crm_ref","digits","on"}: {"ok":true} or
//                        {"ok":false,"error":"missing cmd"}; 400 {"error":"too-long"} when
//                        number (79 bytes), crm_ref (79) or digits (31) does not fit
//   Upgrade: websocket   101, then each crm_event as a text frame; the page sends commands
//                        as masked text frames (no replies); ping gets pong, close gets close,
//                        a fragmented message gets close 1003, a fifth page close 1013.
// Errors: 403 {"error":"origin"} without an allowed Origin (no allow-origin header), 401
// {"error":"token"} without "Authorization: Bearer <token>" (the upgrade also takes
// "token=" on its request line; its refusals read {"error":"upgrade"} or {"error":"key"}),
// 404 {"error":"not found"}. Replies carrying a token say "Cache-Control: no-store".
// A request has 500 ms from its accept and at most 8191 bytes; a POST /command whose body is
// cut (above 2047 bytes, or short of its Content-Length) gets 400 {"error":"incomplete"}.
// After a reply or a close frame the client has 500 ms to close first; a connection the
// bridge ends itself is reset, so that no state of it lingers on the port.
#include "crm_bridge/crm_bridge.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "crm_bridge/bridge_crypto.h"
#include "crm_bridge/bridge_events.h"
#include "crm_bridge/bridge_http.h"
#include "crm_bridge/bridge_json.h"
#include "crm_bridge/bridge_ws.h"

enum {
    BRIDGE_CLIENTS_MAX = 4,
    BRIDGE_CLIENT_BUFFER = 4096,   // room for the largest frame a page may send, and more
    BRIDGE_BACKLOG = 8,
    BRIDGE_WAIT_MS = 200,
    BRIDGE_REQUEST_MS = 500,       // for a whole request, counted from its accept
    BRIDGE_CONNECTIONS_MAX = 16,   // connections being read or closing; past it the oldest goes
    BRIDGE_SEND_MS = 500,          // for a reply to find room in the socket
    BRIDGE_CLOSE_MS = 500,         // for the client to close first after its reply
    BRIDGE_DRAIN_BUFFER = 4096,
    BRIDGE_STOP_WAIT_MS = 2000,
    BRIDGE_ACCEPT_BACKOFF_MS = 100, // after an accept that failed other than by the peer's doing
    BRIDGE_COMMAND_REPLY = 400,
    BRIDGE_FRAME_REPLY = 200,
};

static const char pairing_alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
static const char websocket_guid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

struct bridge_client {
    SOCKET sock;        // invalid once stop has reset it while the server thread was busy
    int32_t dead;       // a send could not go out whole: no more frames; the thread resets it
    int32_t rx_len;     // the receive buffer is the server thread's alone
    unsigned char rx[BRIDGE_CLIENT_BUFFER];
};

enum serve_result {
    SERVE_ANSWERED,     // replied; the client is to close first
    SERVE_LISTED,       // the connection is a listed WebSocket client now
};

enum close_kind {
    CLOSE_ORDERLY,      // the client ended its side first, or its connection failed
    CLOSE_RESET,        // the bridge ends it: nothing of it may stay on the port
};

enum connection_state {     // in the order in which a full table gives places up, last first
    CONNECTION_FREE,
    CONNECTION_READING,     // the request is coming in
    CONNECTION_CLOSING,     // answered; waiting for the client to close its end first
};

// An accepted HTTP connection until it is closed or becomes a WebSocket client. The server
// thread's alone.
struct bridge_connection {
    int32_t state;
    SOCKET sock;
    uint64_t serial;        // order of acceptance: the lowest is the oldest
    ULONGLONG deadline;
    int32_t len;
    char request[CRM_REQUEST_MAX + 1];
};

static struct {
    int32_t lock_ready;
    CRITICAL_SECTION lock;

    // Written by start before the thread runs and by stop; read by the thread unlocked.
    volatile LONG running;
    volatile LONG thread_alive;    // cleared by the server thread as its last act
    volatile LONG request_ms;      // a request's time from its accept; 0 for the default
    volatile LONG pair_reply_ms;   // how long GET /pair hands out a token; 0 for the default
    HANDLE thread;
    SOCKET listener;               // the server thread's own once it runs
    SOCKET wake;                   // datagram socket that stop pokes to end the wait
    sockaddr_in wake_addr;
    int32_t port;
    crm_origin_list origins;
    crm_command_sink command_sink;
    crm_pair_sink pair_sink;

    // Under the lock.
    char token[CRM_TOKEN_MAX + 1];
    char registration[32];
    crm_pairing pairing;
    bridge_client clients[BRIDGE_CLIENTS_MAX];
    int32_t client_count;
    crm_event_ring ring;

    // The server thread's alone.
    bridge_connection connections[BRIDGE_CONNECTIONS_MAX];
    uint64_t accepted;
    ULONGLONG accept_resume;       // no accept before this tick after one failed
    crm_request parsed;
    crm_ws_frame frame;
} bridge;

// Every entry point runs on the caller's (UI) thread, and the server thread exists only
// after a start, so creating the lock on first use needs no guard of its own.
static void bridge_lock_create(void)
{
    if (bridge.lock_ready)
        return;
    InitializeCriticalSection(&bridge.lock);
    bridge.lock_ready = 1;
    snprintf(bridge.registration, sizeof bridge.registration, "offline");
    for (int i = 0; i < BRIDGE_CLIENTS_MAX; i++)
        bridge.clients[i].sock = INVALID_SOCKET;
}

static void bridge_lock(void)
{
    EnterCriticalSection(&bridge.lock);
}

static void bridge_unlock(void)
{
    LeaveCriticalSection(&bridge.lock);
}

static void text_copy(char *out, size_t out_size, const char *text)
{
    snprintf(out, out_size, "%s", text ? text : "");
}

static timeval timeval_ms(ULONGLONG ms)
{
    timeval t = {(long)(ms / 1000), (long)(ms % 1000) * 1000};
    return t;
}

// Closes a connection. A reset leaves nothing behind: the side that closes first in order
// keeps a TIME_WAIT entry, and Windows refuses the bridge's exclusive bind of its port while
// such entries (or connections accepted on it) remain.
static void socket_close(SOCKET sock, int32_t how)
{
    if (sock == INVALID_SOCKET)
        return;
    if (how == CLOSE_RESET) {
        LINGER abort_now = {1, 0};
        setsockopt(sock, SOL_SOCKET, SO_LINGER, (const char *)&abort_now, sizeof abort_now);
    }
    closesocket(sock);
}

// Sends on a non-blocking connection, waiting for room until the deadline at the latest.
// Returns 0 when all is out, -1 when a send failed or the time ran out.
static int32_t send_all(SOCKET sock, const char *data, int32_t len, ULONGLONG deadline)
{
    while (len > 0) {
        int n = send(sock, data, len, 0);
        if (n > 0) {
            data += n;
            len -= n;
            continue;
        }
        ULONGLONG now = GetTickCount64();
        if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK || now >= deadline)
            return -1;
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(sock, &writable);
        timeval wait = timeval_ms(deadline - now);
        if (select(0, NULL, &writable, NULL, &wait) <= 0)
            return -1;
    }
    return 0;
}

// One complete reply; an empty origin leaves the allowed-origin header out, no_store marks a
// body that carries a token. Header and body go out in one call: a body sent on its own
// could wait for the peer's delayed acknowledgement.
static void crm_bridge_send_json(SOCKET sock, int32_t status, const char *origin, const char *body,
                                 int32_t no_store = 0)
{
    char head[CRM_REPLY_HEADER_SIZE];
    int32_t body_len = (int32_t)strlen(body);
    int32_t len = crm_bridge_reply_header(status, origin, body_len, head, sizeof head, no_store);
    WSABUF parts[2];
    parts[0].len = (ULONG)len;
    parts[0].buf = head;
    parts[1].len = (ULONG)body_len;
    parts[1].buf = (char *)body;
    DWORD sent = 0;
    if (WSASend(sock, parts, 2, &sent, 0, NULL, NULL) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return;
        sent = 0;
    }
    ULONGLONG deadline = GetTickCount64() + BRIDGE_SEND_MS;
    if (sent < (DWORD)len) {
        if (send_all(sock, head + sent, len - (int32_t)sent, deadline) == 0)
            send_all(sock, body, body_len, deadline);
    } else {
        send_all(sock, body + (sent - len), body_len - (int32_t)(sent - len), deadline);
    }
}

// Sends one frame to a listed client without waiting (lock held). A client that cannot take
// it whole at once gets nothing more; the server thread resets it between its waits (a
// shutdown here would send a FIN and leave the bridge's side lingering on the port).
static void bridge_client_send(bridge_client *client, const unsigned char *data, int32_t len)
{
    if (client->dead)
        return;
    int n = send(client->sock, (const char *)data, len, 0);
    if (n != len)
        client->dead = 1;
}

static int32_t bridge_client_find(SOCKET sock)
{
    for (int32_t i = 0; i < bridge.client_count; i++)
        if (bridge.clients[i].sock == sock)
            return i;
    return -1;
}

// Takes listed client i off the list, moving the last listed one into its place, and
// returns its socket. Server thread, with the lock held.
static SOCKET bridge_client_unlist(int32_t i)
{
    SOCKET sock = bridge.clients[i].sock;
    int32_t last = bridge.client_count - 1;
    if (i != last)
        bridge.clients[i] = bridge.clients[last];
    bridge.clients[last].sock = INVALID_SOCKET;
    bridge.clients[last].dead = 0;
    bridge.clients[last].rx_len = 0;
    bridge.client_count--;
    return sock;
}

// Resets every client cut off (a push it could not take whole, or a replaced token).
// Server thread, with the lock held.
static void bridge_clients_reap(void)
{
    for (int32_t i = 0; i < bridge.client_count;) {
        if (bridge.clients[i].dead)
            socket_close(bridge_client_unlist(i), CLOSE_RESET);
        else
            i++;
    }
}

static void bridge_connection_linger(SOCKET sock);

// Takes a client off the list: closed in order after its own end, or reset; after a close
// frame it gets the time to close first that every reply gets.
static void bridge_client_drop(SOCKET sock, int32_t how, int32_t after_close_frame)
{
    bridge_lock();
    int32_t i = bridge_client_find(sock);
    if (i >= 0)
        bridge_client_unlist(i);
    bridge_unlock();
    if (i < 0)
        return;
    if (after_close_frame)
        bridge_connection_linger(sock);
    else
        socket_close(sock, how);
}

static int32_t bridge_client_gone(bridge_client *client)
{
    bridge_lock();
    int32_t gone = client->dead;
    bridge_unlock();
    return gone;
}

// Reads what a client sent and handles every complete frame in order. Server thread.
static void bridge_client_read(SOCKET sock)
{
    // Found and read under the lock: a stop that finds this thread stuck resets the listed
    // sockets itself, and this one must not be used once that has happened.
    bridge_lock();
    int32_t i = bridge_client_find(sock);
    if (i < 0) {
        bridge_unlock();
        return;
    }
    // Only this thread moves list entries, so the record stays put while it is read.
    bridge_client *client = &bridge.clients[i];
    int n = recv(sock, (char *)client->rx + client->rx_len, (int)sizeof client->rx - client->rx_len, 0);
    int err = n == SOCKET_ERROR ? WSAGetLastError() : 0;
    bridge_unlock();
    if (n == SOCKET_ERROR && err == WSAEWOULDBLOCK)
        return;
    if (n <= 0) {
        bridge_client_drop(sock, CLOSE_ORDERLY, 0);
        return;
    }
    client->rx_len += n;
    int32_t used = 0;
    for (;;) {
        // A client cut off meanwhile (by a push it could not take, a replaced token, or a
        // stop while a command ran) runs no more of what it sent.
        if (bridge_client_gone(client))
            return;
        crm_ws_frame *frame = &bridge.frame;
        int32_t taken = crm_bridge_ws_frame_parse(client->rx + used, client->rx_len - used, frame);
        if (taken == 0)
            break;
        if (taken < 0) {
            bridge_client_drop(sock, CLOSE_RESET, 0);
            return;
        }
        used += taken;
        if (!frame->fin && (frame->opcode == CRM_WS_OP_TEXT || frame->opcode == CRM_WS_OP_BINARY)) {
            // No fragmented messages: a first fragment must not run as a whole command.
            static const char unsupported[2] = {(char)(CRM_WS_CLOSE_UNSUPPORTED >> 8), (char)(CRM_WS_CLOSE_UNSUPPORTED & 255)};
            unsigned char out[4 + sizeof unsupported];
            int32_t out_len = crm_bridge_ws_frame_build(CRM_WS_OP_CLOSE, unsupported, sizeof unsupported, out, sizeof out);
            bridge_lock();
            bridge_client_send(client, out, out_len);
            bridge_unlock();
            bridge_client_drop(sock, CLOSE_RESET, 1);
            return;
        }
        if (frame->opcode == CRM_WS_OP_TEXT) {
            char reply[BRIDGE_FRAME_REPLY];
            crm_bridge_command_handle((const char *)frame->payload, reply, sizeof reply);
        } else if (frame->opcode == CRM_WS_OP_PING || frame->opcode == CRM_WS_OP_CLOSE) {
            // Answered under the lock, like events, so that frames never interleave. A close
            // is answered with the status code it carried.
            int32_t close = frame->opcode == CRM_WS_OP_CLOSE;
            int32_t len = close ? (frame->length >= 2 ? 2 : 0) : frame->length;
            unsigned char out[4 + CRM_WS_CONTROL_MAX];
            int32_t out_len = crm_bridge_ws_frame_build(close ? CRM_WS_OP_CLOSE : CRM_WS_OP_PONG,
                                                        (const char *)frame->payload, len, out, sizeof out);
            bridge_lock();
            bridge_client_send(client, out, out_len);
            bridge_unlock();
            if (close) {
                bridge_client_drop(sock, CLOSE_RESET, 1);
                return;
            }
        }
    }
    memmove(client->rx, client->rx + used, client->rx_len - used);
    client->rx_len -= used;
}

static int32_t bridge_bearer_ok(const char *authorization)
{
    const char *given = crm_bridge_bearer_token(authorization);
    if (!given)
        return 0;
    bridge_lock();
    int32_t ok = crm_bridge_token_equal(given, bridge.token);
    bridge_unlock();
    return ok;
}

static ULONGLONG bridge_pair_reply_ms(void)
{
    LONG ms = bridge.pair_reply_ms;
    return ms > 0 ? (ULONGLONG)ms : (ULONGLONG)CRM_PAIR_REPLY_MS;
}

// Makes token the active one (lock held). The token is checked only when a WebSocket opens,
// so the pages that opened theirs with another one are cut off: the server thread resets
// them between its waits, and what they send meanwhile is not run.
static void bridge_token_replace(const char *token)
{
    if (strcmp(bridge.token, token ? token : "") == 0)
        return;
    text_copy(bridge.token, sizeof bridge.token, token);
    for (int32_t i = 0; i < bridge.client_count; i++)
        bridge.clients[i].dead = 1;
}

// A pairing's token becomes the active one and, for a short time, GET /pair's answer to the
// page that asked (lock held).
static void bridge_pairing_pair(const char *token)
{
    bridge_token_replace(token);
    text_copy(bridge.pairing.reply_token, sizeof bridge.pairing.reply_token, token);
    bridge.pairing.reply_since = GetTickCount64();
    bridge.pairing.state = PAIRING_PAIRED;
}

// Wipes the reply token once its time is over (lock held). Without an end, any local
// program, one of another session on a shared machine too, could walk the code space at
// the bridge's rate and take a token that dials, answers and hears every call event; a
// page that polls every second or two has its answer long before.
static void bridge_pair_reply_expire(ULONGLONG now)
{
    if (crm_bridge_pair_reply_over(&bridge.pairing, now, bridge_pair_reply_ms()))
        SecureZeroMemory(bridge.pairing.reply_token, sizeof bridge.pairing.reply_token);
}

static void bridge_pair_post(SOCKET conn, const char *origin)
{
    unsigned char draw[6];
    if (crm_bridge_random(draw, sizeof draw) != 0) {
        crm_bridge_send_json(conn, 400, origin, "{\"error\":\"random\"}");
        return;
    }
    char code[7];
    for (int i = 0; i < 6; i++)
        code[i] = pairing_alphabet[draw[i] & 31];
    code[6] = 0;

    bridge_lock();
    text_copy(bridge.pairing.code, sizeof bridge.pairing.code, code);
    text_copy(bridge.pairing.origin, sizeof bridge.pairing.origin, origin);
    SecureZeroMemory(bridge.pairing.reply_token, sizeof bridge.pairing.reply_token);
    bridge.pairing.state = PAIRING_PENDING;
    bridge_unlock();

    char body[200];
    snprintf(body, sizeof body, "{\"code\":\"%s\",\"status\":\"pending\"}", code);
    int32_t with_token = 0;
    if (bridge.pair_sink && bridge.pair_sink(code, origin) != 0) {
        char token[33];
        int32_t made = crm_bridge_token_generate(token) == 0;
        bridge_lock();
        if (made)
            bridge_pairing_pair(token);
        else
            bridge.pairing.state = PAIRING_DENIED;
        bridge_unlock();
        if (made)
            snprintf(body, sizeof body, "{\"code\":\"%s\",\"status\":\"paired\",\"token\":\"%s\"}", code, token);
        SecureZeroMemory(token, sizeof token);
        with_token = made;
    }
    crm_bridge_send_json(conn, 200, origin, body, with_token);
    SecureZeroMemory(body, sizeof body);
}

static void bridge_pair_get(SOCKET conn, const crm_request *request)
{
    char code[16];
    crm_bridge_query_get(request->target, "code", code, sizeof code);
    char body[200];
    snprintf(body, sizeof body, "{\"status\":\"pending\"}");
    bridge_lock();
    ULONGLONG now = GetTickCount64();
    bridge_pair_reply_expire(now);
    crm_pair_answer answer = crm_bridge_pair_answer(&bridge.pairing, code, request->origin, now, bridge_pair_reply_ms());
    if (answer == CRM_PAIR_ANSWER_PAIRED)
        snprintf(body, sizeof body, "{\"status\":\"paired\",\"token\":\"%s\"}", bridge.pairing.reply_token);
    else if (answer == CRM_PAIR_ANSWER_DENIED)
        snprintf(body, sizeof body, "{\"status\":\"denied\"}");
    bridge_unlock();
    int32_t with_token = answer == CRM_PAIR_ANSWER_PAIRED;
    crm_bridge_send_json(conn, 200, request->origin, body, with_token);
    SecureZeroMemory(body, sizeof body);
}

static void bridge_status_send(SOCKET conn, const char *origin)
{
    char registration[sizeof bridge.registration];
    bridge_lock();
    text_copy(registration, sizeof registration, bridge.registration);
    bridge_unlock();
    char escaped[2 * sizeof registration];
    crm_bridge_json_escape(registration, escaped, sizeof escaped);
    char body[200];
    snprintf(body, sizeof body, "{\"ok\":true,\"port\":%d,\"registration\":\"%s\"}", (int)bridge.port, escaped);
    crm_bridge_send_json(conn, 200, origin, body);
}

static void bridge_events_send(SOCKET conn, const crm_request *request)
{
    char *body = (char *)malloc(CRM_EVENTS_REPLY_SIZE);
    if (!body) {
        crm_bridge_send_json(conn, 400, request->origin, "{\"error\":\"memory\"}");
        return;
    }
    int32_t after = crm_bridge_query_after(request->target);
    bridge_lock();
    crm_bridge_events_list(&bridge.ring, after, body, CRM_EVENTS_REPLY_SIZE);
    bridge_unlock();
    crm_bridge_send_json(conn, 200, request->origin, body);
    free(body);
}

// The upgrade's accept value: Base64 of the SHA-1 of the key and the protocol's GUID.
static int32_t bridge_accept_value(const char *key, char *out, int32_t out_size)
{
    char input[128];
    int len = snprintf(input, sizeof input, "%s%s", key, websocket_guid);
    unsigned char digest[20];
    if (len < 0 || len >= (int)sizeof input || crm_bridge_sha1(input, len, digest) != 0)
        return -1;
    return crm_bridge_base64_encode(digest, sizeof digest, out, out_size) < 0 ? -1 : 0;
}

// Whether an upgrade carries the active token, in its header or on its request line (lock
// held).
static int32_t bridge_upgrade_token_ok(const char *bearer, const char *query_token)
{
    return (bearer && crm_bridge_token_equal(bearer, bridge.token)) ||
           (query_token[0] && crm_bridge_token_equal(query_token, bridge.token));
}

// Answers a WebSocket upgrade. Returns SERVE_LISTED when the connection became a listed
// client, else SERVE_ANSWERED (a refusal, or a 101 reply and a close frame 1013 when no
// place is free: that page is reset once its time to close has run out).
static int32_t bridge_upgrade(SOCKET conn, const char *text, const crm_request *request)
{
    const char *origin = request->origin;
    if (!crm_bridge_origin_allowed(&bridge.origins, origin)) {
        crm_bridge_send_json(conn, 403, "", "{\"error\":\"upgrade\"}");
        return SERVE_ANSWERED;
    }
    char query_token[CRM_TOKEN_MAX + 1];
    crm_bridge_upgrade_token(text, query_token, sizeof query_token);
    const char *bearer = crm_bridge_bearer_token(request->authorization);
    bridge_lock();
    int32_t ok = bridge_upgrade_token_ok(bearer, query_token);
    bridge_unlock();
    int32_t refusal = 0;
    const char *refusal_body = "{\"error\":\"upgrade\"}";
    char key[80];
    char accept[40];
    crm_bridge_header_get(text, "Sec-WebSocket-Key", key, sizeof key);
    if (!ok) {
        refusal = 401;
    } else if (!key[0]) {
        refusal = 400;
        refusal_body = "{\"error\":\"key\"}";
    } else if (bridge_accept_value(key, accept, sizeof accept) != 0) {
        refusal = 400;
    }
    if (refusal) {
        SecureZeroMemory(query_token, sizeof query_token);
        crm_bridge_send_json(conn, refusal, origin, refusal_body);
        return SERVE_ANSWERED;
    }
    char head[CRM_REPLY_HEADER_SIZE];
    int len = snprintf(head, sizeof head,
                       "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Accept: %s\r\nAccess-Control-Allow-Origin: %s\r\n"
                       "Access-Control-Allow-Private-Network: true\r\n\r\n",
                       accept, origin);
    // From here on only whole frames sent without waiting reach the client, and each at
    // once: the events of a call come in quick bursts. The reply and the listing happen
    // under one lock, so a page that has its reply gets every event pushed after it.
    BOOL nodelay = TRUE;
    setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, (const char *)&nodelay, sizeof nodelay);
    int32_t result = SERVE_ANSWERED;
    bridge_lock();
    bridge_clients_reap();
    // Compared again where the client is listed: a token replaced since the first look
    // marks only the clients listed then, and this one would outlive it.
    ok = bridge_upgrade_token_ok(bearer, query_token);
    SecureZeroMemory(query_token, sizeof query_token);
    int32_t sent = ok ? send(conn, head, len, 0) : 0;
    if (ok && sent == len && bridge.client_count < BRIDGE_CLIENTS_MAX) {
        bridge_client *client = &bridge.clients[bridge.client_count++];
        client->sock = conn;
        client->dead = 0;
        client->rx_len = 0;
        result = SERVE_LISTED;
    } else if (ok && sent == len) {
        // No place: the page is told at once with a close frame, ahead of any event.
        static const char try_later[2] = {(char)(CRM_WS_CLOSE_TRY_LATER >> 8), (char)(CRM_WS_CLOSE_TRY_LATER & 255)};
        unsigned char out[4 + sizeof try_later];
        int32_t out_len = crm_bridge_ws_frame_build(CRM_WS_OP_CLOSE, try_later, sizeof try_later, out, sizeof out);
        send(conn, (const char *)out, out_len, 0);
    }
    bridge_unlock();
    // The refusal waits for its room outside the lock, as every reply does.
    if (!ok)
        crm_bridge_send_json(conn, 401, origin, "{\"error\":\"upgrade\"}");
    return result;
}

// Answers the request text read from conn, of which len bytes came. Returns a SERVE_* result.
static int32_t bridge_request_serve(SOCKET conn, const char *text, int32_t len)
{
    crm_request *request = &bridge.parsed;
    crm_bridge_request_parse(text, request);
    crm_route route = crm_bridge_route(request, &bridge.origins);
    const char *origin = request->origin;
    switch (route) {
    case CRM_ROUTE_UPGRADE:
        return bridge_upgrade(conn, text, request);
    case CRM_ROUTE_PREFLIGHT:
        crm_bridge_send_json(conn, 200, crm_bridge_origin_allowed(&bridge.origins, origin) ? origin : "", "");
        break;
    case CRM_ROUTE_FORBIDDEN:
        crm_bridge_send_json(conn, 403, "", "{\"error\":\"origin\"}");
        break;
    case CRM_ROUTE_PAIR_POST:
        bridge_pair_post(conn, origin);
        break;
    case CRM_ROUTE_PAIR_GET:
        bridge_pair_get(conn, request);
        break;
    default:
        if (!bridge_bearer_ok(request->authorization)) {
            crm_bridge_send_json(conn, 401, origin, "{\"error\":\"token\"}");
        } else if (route == CRM_ROUTE_STATUS) {
            bridge_status_send(conn, origin);
        } else if (route == CRM_ROUTE_EVENTS) {
            bridge_events_send(conn, request);
        } else if (route == CRM_ROUTE_COMMAND && !crm_bridge_command_body_whole(text, len)) {
            // A cut body could run another command: a lost "on":true turns a mute into
            // an unmute, a cut number dials another number.
            crm_bridge_send_json(conn, 400, origin, "{\"error\":\"incomplete\"}");
        } else if (route == CRM_ROUTE_COMMAND) {
            char reply[BRIDGE_COMMAND_REPLY];
            int32_t status = crm_bridge_command_handle(request->body, reply, sizeof reply) == CRM_COMMAND_TOO_LONG ? 400 : 200;
            crm_bridge_send_json(conn, status, origin, reply);
        } else {
            crm_bridge_send_json(conn, 404, origin, "{\"error\":\"not found\"}");
        }
        break;
    }
    return SERVE_ANSWERED;
}

static void bridge_connection_read(bridge_connection *c);

// Closes the connection and wipes what it sent (a bearer token, a token= on an upgrade).
static void bridge_connection_free(bridge_connection *c, int32_t how)
{
    socket_close(c->sock, how);
    c->sock = INVALID_SOCKET;
    c->state = CONNECTION_FREE;
    SecureZeroMemory(c->request, sizeof c->request);
    c->len = 0;
}

// A place for one more connection. Past the cap one makes room, so that one local program
// cannot hold the bridge for the others: the oldest of those still being read, else the
// oldest of those answered (reset, which may cost it a reply it had not read yet).
static bridge_connection *bridge_connection_place(void)
{
    bridge_connection *slot = NULL;
    for (int32_t i = 0; i < BRIDGE_CONNECTIONS_MAX; i++) {
        bridge_connection *c = &bridge.connections[i];
        if (c->state == CONNECTION_FREE)
            return c;
        if (!slot || c->state < slot->state || (c->state == slot->state && c->serial < slot->serial))
            slot = c;
    }
    bridge_connection_free(slot, CLOSE_RESET);
    return slot;
}

// A WebSocket client that got a close frame: it has the time any answered request has to
// close first.
static void bridge_connection_linger(SOCKET sock)
{
    bridge_connection *slot = bridge_connection_place();
    slot->state = CONNECTION_CLOSING;
    slot->sock = sock;
    slot->serial = ++bridge.accepted;
    slot->deadline = GetTickCount64() + BRIDGE_CLOSE_MS;
    slot->len = 0;
}

crm_accept_next crm_bridge_accept_failed(int32_t error)
{
    switch (error) {
    case WSAEWOULDBLOCK:
        return CRM_ACCEPT_WAIT;
    case WSAECONNRESET:
    case WSAECONNABORTED:
        return CRM_ACCEPT_NEXT;
    default:
        return CRM_ACCEPT_BACK_OFF;
    }
}

// Takes one waiting connection. Returns 0 when it took one, else the accept's error
// (WSAEWOULDBLOCK when none was waiting, -1 for a failure without a code).
static int32_t bridge_connection_accept(void)
{
    SOCKET sock = accept(bridge.listener, NULL, NULL);
    if (sock == INVALID_SOCKET) {
        int error = WSAGetLastError();
        return error != 0 ? error : -1;
    }
    bridge_connection *slot = bridge_connection_place();
    u_long nonblocking = 1;
    ioctlsocket(sock, FIONBIO, &nonblocking);
    slot->state = CONNECTION_READING;
    slot->sock = sock;
    slot->serial = ++bridge.accepted;
    LONG request_ms = bridge.request_ms;
    slot->deadline = GetTickCount64() + (request_ms > 0 ? (ULONGLONG)request_ms : (ULONGLONG)BRIDGE_REQUEST_MS);
    slot->len = 0;
    // A page's request mostly comes with its connection: read it now rather than after
    // another wait.
    bridge_connection_read(slot);
    return 0;
}

// Ends the reading of a request: answers what came when it holds a whole header block
// (otherwise the connection is closed without a reply: reset, unless the client ended it),
// then leaves the close to the client for a while: the side that closes first in order
// keeps the port's TIME_WAIT entry.
static void bridge_connection_answer(bridge_connection *c, int32_t client_done)
{
    c->request[c->len] = 0;
    int32_t len = c->len;
    int32_t answerable = crm_bridge_request_length(c->request, c->len) > 0;
    if (!answerable && c->len == CRM_REQUEST_MAX) {
        // A header block larger than the buffer is read as far as its last whole line, so
        // that no header value is taken cut.
        char *line_end = NULL;
        for (char *p = strstr(c->request, "\r\n"); p; p = strstr(p + 2, "\r\n"))
            line_end = p;
        if (line_end) {
            line_end[2] = 0;
            len = (int32_t)(line_end + 2 - c->request);
            answerable = 1;
        }
    }
    if (!answerable) {
        bridge_connection_free(c, client_done ? CLOSE_ORDERLY : CLOSE_RESET);
        return;
    }
    int32_t served = bridge_request_serve(c->sock, c->request, len);
    // What was read is of no more use and may hold a token.
    SecureZeroMemory(c->request, sizeof c->request);
    SecureZeroMemory(&bridge.parsed, sizeof bridge.parsed);
    c->len = 0;
    if (served == SERVE_LISTED) {
        c->sock = INVALID_SOCKET;
        c->state = CONNECTION_FREE;
        return;
    }
    if (client_done) {
        bridge_connection_free(c, CLOSE_ORDERLY);
        return;
    }
    c->state = CONNECTION_CLOSING;
    c->deadline = GetTickCount64() + BRIDGE_CLOSE_MS;
}

// Reads what a connection sent: more of its request, or, once answered, whatever comes
// before the client's end (a body beyond the request buffer, for one).
static void bridge_connection_read(bridge_connection *c)
{
    if (c->state == CONNECTION_CLOSING) {
        char scratch[BRIDGE_DRAIN_BUFFER];
        int n = recv(c->sock, scratch, sizeof scratch, 0);
        if (n == 0 || (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK))
            bridge_connection_free(c, CLOSE_ORDERLY);
        SecureZeroMemory(scratch, sizeof scratch);
        return;
    }
    int n = recv(c->sock, c->request + c->len, CRM_REQUEST_MAX - c->len, 0);
    if (n < 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            bridge_connection_free(c, CLOSE_ORDERLY);
        return;
    }
    if (n == 0) {
        bridge_connection_answer(c, 1);
        return;
    }
    c->len += n;
    int32_t need = crm_bridge_request_length(c->request, c->len);
    if ((need > 0 && c->len >= need) || c->len == CRM_REQUEST_MAX)
        bridge_connection_answer(c, 0);
}

// A request not complete at its deadline is answered as far as it came; a client that has
// not closed in its time after the reply is reset.
static void bridge_connections_expire(ULONGLONG now)
{
    for (int32_t i = 0; i < BRIDGE_CONNECTIONS_MAX; i++) {
        bridge_connection *c = &bridge.connections[i];
        if (c->state == CONNECTION_FREE || now < c->deadline)
            continue;
        if (c->state == CONNECTION_READING)
            bridge_connection_answer(c, 0);
        else
            bridge_connection_free(c, CLOSE_RESET);
    }
}

// After the loop: answered connections keep their time to close first, the listener being
// closed already; the rest, and what is left then, is reset.
static void bridge_connections_end(void)
{
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        ULONGLONG now = GetTickCount64();
        ULONGLONG wait_ms = 0;
        for (int32_t i = 0; i < BRIDGE_CONNECTIONS_MAX; i++) {
            bridge_connection *c = &bridge.connections[i];
            if (c->state == CONNECTION_READING || (c->state == CONNECTION_CLOSING && now >= c->deadline))
                bridge_connection_free(c, CLOSE_RESET);
            if (c->state != CONNECTION_CLOSING)
                continue;
            FD_SET(c->sock, &readable);
            if (c->deadline - now > wait_ms)
                wait_ms = c->deadline - now;
        }
        if (wait_ms == 0)
            return;
        timeval wait = timeval_ms(wait_ms);
        int ready = select(0, &readable, NULL, NULL, &wait);
        for (int32_t i = 0; i < BRIDGE_CONNECTIONS_MAX; i++) {
            bridge_connection *c = &bridge.connections[i];
            if (ready < 0 && c->state != CONNECTION_FREE)
                bridge_connection_free(c, CLOSE_RESET);
            else if (ready > 0 && c->state == CONNECTION_CLOSING && FD_ISSET(c->sock, &readable))
                bridge_connection_read(c);
        }
    }
}

static DWORD WINAPI bridge_thread_main(LPVOID unused)
{
    SOCKET clients[BRIDGE_CLIENTS_MAX];
    while (bridge.running) {
        fd_set readable;
        FD_ZERO(&readable);
        // While accepting fails other than by a peer's doing the listener stays ready: it is
        // left out of the wait for a moment rather than tried again at once.
        ULONGLONG now = GetTickCount64();
        int32_t accepting = now >= bridge.accept_resume;
        if (accepting)
            FD_SET(bridge.listener, &readable);
        FD_SET(bridge.wake, &readable);
        bridge_lock();
        bridge_pair_reply_expire(now);
        // A client cut off (by a push it could not take, or a replaced token) is reset here,
        // between waits: a peer that stopped reading may never make its socket readable again.
        bridge_clients_reap();
        int32_t count = bridge.client_count;
        for (int32_t i = 0; i < count; i++) {
            clients[i] = bridge.clients[i].sock;
            FD_SET(clients[i], &readable);
        }
        bridge_unlock();
        // The wait ends at the nearest deadline of a connection.
        ULONGLONG wait_ms = BRIDGE_WAIT_MS;
        if (!accepting && bridge.accept_resume - now < wait_ms)
            wait_ms = bridge.accept_resume - now;
        for (int32_t i = 0; i < BRIDGE_CONNECTIONS_MAX; i++) {
            const bridge_connection *c = &bridge.connections[i];
            if (c->state == CONNECTION_FREE)
                continue;
            FD_SET(c->sock, &readable);
            ULONGLONG left = c->deadline > now ? c->deadline - now : 0;
            if (left < wait_ms)
                wait_ms = left;
        }
        timeval wait = timeval_ms(wait_ms);
        int ready = select(0, &readable, NULL, NULL, &wait);
        if (!bridge.running)
            break;
        if (ready > 0) {
            if (FD_ISSET(bridge.wake, &readable)) {
                char scratch[16];
                recv(bridge.wake, scratch, sizeof scratch, 0);
            }
            // Connections are looked at before the accept, which fills places anew: every
            // place in use here is the one that was waited on.
            for (int32_t i = 0; i < BRIDGE_CONNECTIONS_MAX; i++) {
                bridge_connection *c = &bridge.connections[i];
                if (c->state != CONNECTION_FREE && FD_ISSET(c->sock, &readable))
                    bridge_connection_read(c);
            }
            // The whole backlog at once: a connection left waiting in it costs a page its
            // retry of the handshake when the backlog overflows.
            if (accepting && FD_ISSET(bridge.listener, &readable))
                for (int32_t i = 0; i < BRIDGE_BACKLOG; i++) {
                    int32_t error = bridge_connection_accept();
                    if (error == 0)
                        continue;
                    crm_accept_next next = crm_bridge_accept_failed(error);
                    if (next == CRM_ACCEPT_NEXT)
                        continue;
                    if (next == CRM_ACCEPT_BACK_OFF)
                        bridge.accept_resume = GetTickCount64() + BRIDGE_ACCEPT_BACKOFF_MS;
                    break;
                }
            for (int32_t i = 0; i < count; i++)
                if (FD_ISSET(clients[i], &readable))
                    bridge_client_read(clients[i]);
        }
        bridge_connections_expire(GetTickCount64());
    }

    // Stopping revokes every page's connection; the sockets are closed here, where nothing
    // can be waiting on them any more.
    closesocket(bridge.listener);
    closesocket(bridge.wake);
    bridge_connections_end();
    bridge_lock();
    for (int32_t i = 0; i < bridge.client_count; i++) {
        socket_close(bridge.clients[i].sock, CLOSE_RESET);
        bridge.clients[i].sock = INVALID_SOCKET;
        bridge.clients[i].dead = 0;
        bridge.clients[i].rx_len = 0;
    }
    bridge.client_count = 0;
    bridge_unlock();
    WSACleanup();
    InterlockedExchange(&bridge.thread_alive, 0);
    return 0;
}

// Binds with exclusive use of the port, so that no other local program can bind it too and
// receive the pages' tokens and commands. One attempt, never a wait: the bridge leaves
// nothing on its port when it stops, and the application tries a failed start again later.
static int32_t bridge_listener_open(SOCKET sock, int32_t port)
{
    BOOL exclusive = TRUE;
    setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, (const char *)&exclusive, sizeof exclusive);
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons((u_short)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(sock, (const sockaddr *)&addr, sizeof addr) != 0)
        return -1;
    u_long nonblocking = 1;
    if (listen(sock, BRIDGE_BACKLOG) != 0 || ioctlsocket(sock, FIONBIO, &nonblocking) != 0)
        return -1;
    return 0;
}

static SOCKET bridge_wake_open(sockaddr_in *addr)
{
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sock == INVALID_SOCKET)
        return sock;
    memset(addr, 0, sizeof *addr);
    addr->sin_family = AF_INET;
    addr->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof *addr;
    u_long nonblocking = 1;
    if (bind(sock, (const sockaddr *)addr, sizeof *addr) != 0 || getsockname(sock, (sockaddr *)addr, &len) != 0 ||
        ioctlsocket(sock, FIONBIO, &nonblocking) != 0) {
        closesocket(sock);
        return INVALID_SOCKET;
    }
    return sock;
}

int32_t crm_bridge_start(int32_t port, const char *origins, const char *token,
                         crm_command_sink command_sink, crm_pair_sink pair_sink)
{
    if (bridge.running)
        return 0;
    bridge_lock_create();
    if (bridge.thread_alive)
        return -3;
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return -1;
    bridge.port = port > 0 ? port : CRM_BRIDGE_DEFAULT_PORT;
    crm_bridge_origins_parse(origins, &bridge.origins);
    bridge_lock();
    text_copy(bridge.token, sizeof bridge.token, token);
    bridge_unlock();
    bridge.command_sink = command_sink;
    bridge.pair_sink = pair_sink;

    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) {
        WSACleanup();
        return -1;
    }
    if (bridge_listener_open(listener, bridge.port) != 0) {
        closesocket(listener);
        WSACleanup();
        return -2;
    }
    SOCKET wake = bridge_wake_open(&bridge.wake_addr);
    if (wake == INVALID_SOCKET) {
        closesocket(listener);
        WSACleanup();
        return -1;
    }
    bridge.listener = listener;
    bridge.wake = wake;
    // The server thread takes over both sockets and this start's sockets-layer reference.
    InterlockedExchange(&bridge.running, 1);
    InterlockedExchange(&bridge.thread_alive, 1);
    bridge.thread = CreateThread(NULL, 0, bridge_thread_main, NULL, 0, NULL);
    if (!bridge.thread) {
        InterlockedExchange(&bridge.running, 0);
        InterlockedExchange(&bridge.thread_alive, 0);
        closesocket(listener);
        closesocket(wake);
        WSACleanup();
        return -3;
    }
    return 0;
}

void crm_bridge_stop(void)
{
    InterlockedExchange(&bridge.running, 0);
    if (!bridge.thread)
        return;
    // Own sockets-layer reference: the server thread may drop its reference at any moment.
    WSADATA wsa;
    int wsa_ok = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    SOCKET poke = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (poke != INVALID_SOCKET) {
        sendto(poke, "x", 1, 0, (const sockaddr *)&bridge.wake_addr, sizeof bridge.wake_addr);
        closesocket(poke);
    }
    if (WaitForSingleObject(bridge.thread, BRIDGE_STOP_WAIT_MS) != WAIT_OBJECT_0) {
        // The thread is stuck (in a sink): cut the pages off now. Their places stay, marked,
        // so that the thread, which reads a client only after finding it under the lock,
        // never uses these sockets again; it unlists them when it ends.
        bridge_lock();
        for (int32_t i = 0; i < bridge.client_count; i++) {
            socket_close(bridge.clients[i].sock, CLOSE_RESET);
            bridge.clients[i].sock = INVALID_SOCKET;
            bridge.clients[i].dead = 1;
        }
        bridge_unlock();
    }
    CloseHandle(bridge.thread);
    bridge.thread = NULL;
    if (wsa_ok)
        WSACleanup();
}

void crm_bridge_set_registration(const char *text)
{
    if (!bridge.running)
        return;
    bridge_lock();
    text_copy(bridge.registration, sizeof bridge.registration, (text && text[0]) ? text : "offline");
    bridge_unlock();
}

void crm_bridge_set_token(const char *token)
{
    bridge_lock_create();
    bridge_lock();
    bridge_token_replace(token);
    bridge_unlock();
}

void crm_bridge_request_time_set(int32_t ms)
{
    InterlockedExchange(&bridge.request_ms, ms > 0 ? ms : 0);
}

void crm_bridge_pairing_reply_time_set(int32_t ms)
{
    InterlockedExchange(&bridge.pair_reply_ms, ms > 0 ? ms : 0);
}

int32_t crm_bridge_port(void)
{
    return bridge.port > 0 ? bridge.port : CRM_BRIDGE_DEFAULT_PORT;
}

// Settles the pairing when code applies (lock held); returns 1 when it did.
static int32_t bridge_pairing_settle(const char *code, int32_t approved, const char *token)
{
    if (code && bridge.pairing.code[0] && strcmp(code, bridge.pairing.code) != 0)
        return 0;
    if (approved && token && token[0])
        bridge_pairing_pair(token);
    else
        bridge.pairing.state = PAIRING_DENIED;
    return 1;
}

void crm_bridge_pairing_result(const char *code, int32_t approved, const char *token)
{
    bridge_lock_create();
    bridge_lock();
    bridge_pairing_settle(code, approved, token);
    bridge_unlock();
}

int32_t crm_bridge_pairing_approve(const char *code, char *out, int32_t out_size)
{
    if (out && out_size > 0)
        out[0] = 0;
    bridge_lock_create();
    char token[33];
    if (crm_bridge_token_generate(token) != 0) {
        bridge_lock();
        bridge_pairing_settle(code, 0, "");
        bridge_unlock();
        return -1;
    }
    bridge_lock();
    int32_t applied = bridge_pairing_settle(code, 1, token);
    bridge_unlock();
    if (applied && out && out_size > 0)
        text_copy(out, (size_t)out_size, token);
    SecureZeroMemory(token, sizeof token);
    return applied ? 0 : -2;
}

int32_t crm_bridge_token_generate(char *out)
{
    unsigned char draw[16];
    if (crm_bridge_random(draw, sizeof draw) != 0)
        return -1;
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        out[2 * i] = hex[draw[i] >> 4];
        out[2 * i + 1] = hex[draw[i] & 15];
    }
    out[32] = 0;
    SecureZeroMemory(draw, sizeof draw);
    return 0;
}

void crm_bridge_push_event(const char *event, const char *crm_ref, const char *number,
                           const char *name, const char *direction, int32_t duration,
                           int32_t sip_code, const char *status)
{
    char json[CRM_EVENT_TEXT_MAX + 1];
    int32_t len = crm_bridge_event_format(event, crm_ref, number, name, direction, duration, sip_code,
                                          status, json, sizeof json);
    unsigned char frame[4 + CRM_EVENT_TEXT_MAX + 1];
    int32_t frame_len = crm_bridge_ws_frame_build(CRM_WS_OP_TEXT, json, len, frame, sizeof frame);
    bridge_lock_create();
    bridge_lock();
    crm_bridge_ring_put(&bridge.ring, json);
    for (int32_t i = 0; i < bridge.client_count; i++)
        bridge_client_send(&bridge.clients[i], frame, frame_len);
    bridge_unlock();
}

void crm_bridge_push_outgoing_event(const char *event, const char *crm_ref,
                                    const char *number, int32_t duration, int32_t sip_code,
                                    const char *status)
{
    crm_bridge_push_event(event, crm_ref, number, "", "out", duration, sip_code, status);
}

int32_t crm_bridge_command_handle(const char *json, char *reply, int32_t reply_size)
{
    crm_command command;
    int32_t result = CRM_COMMAND_MISSING;
    const char *text = "{\"ok\":false,\"error\":\"missing cmd\"}";
    if (crm_bridge_command_parse(json, &command) != 0) {
        result = CRM_COMMAND_TOO_LONG;
        text = "{\"error\":\"too-long\"}";
    } else if (command.cmd[0]) {
        if (bridge.command_sink)
            bridge.command_sink(&command);
        result = CRM_COMMAND_DONE;
        text = "{\"ok\":true}";
    }
    SecureZeroMemory(&command, sizeof command);
    if (reply && reply_size > 0)
        text_copy(reply, (size_t)reply_size, text);
    return result;
}
