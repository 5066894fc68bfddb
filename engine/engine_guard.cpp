// The SIP-server guard: a module that sees each request before the transaction layer and
// silently drops what must come from the SIP server and does not; a second one that keeps
// digest challenges away from the stack unless the SIP server may have our credentials for
// them; and the server's addresses, host names and realms they check against.
#include <stdio.h>
#include <string.h>

#include "engine/engine_internal.h"

#define SERVER_ADDR_MAX 16
#define SERVER_NAME_MAX 16
#define SERVER_NAME_SIZE 256
#define SERVER_REALM_MAX 8
#define SERVER_REALM_SIZE 128
#define SERVER_FAILED_MAX 8
// A host name that did not resolve is not looked up again for this long: each lookup may
// stall the stack's thread for the resolver's time-out, at every registration refresh.
#define SERVER_FAILED_MS (5 * 60 * 1000)

static pj_bool_t challenge_on_rx_response(pjsip_rx_data *rdata);

static pjsip_module guard_module = {
    nullptr, nullptr,                 // prev, next
    {(char *)"mod-nuv-guard", 13},    // name
    -1,                               // id
    PJSIP_MOD_PRIORITY_TSX_LAYER - 1, // sees each request before the transaction layer
    nullptr, nullptr, nullptr, nullptr, // load, start, stop, unload
    engine_guard_on_rx_request,       // on_rx_request
    nullptr, nullptr, nullptr, nullptr, // on_rx_response, on_tx_request, on_tx_response, on_tsx_state
};

// Sees each response before the transaction layer: a challenge that fails the rule loses
// its challenge headers, so the stack finds nothing to answer and fails the request as it
// fails any unanswered challenge.
static pjsip_module challenge_module = {
    nullptr, nullptr,
    {(char *)"mod-nuv-challenge", 17},
    -1,
    PJSIP_MOD_PRIORITY_TSX_LAYER - 1,
    nullptr, nullptr, nullptr, nullptr,
    nullptr,                            // on_rx_request
    challenge_on_rx_response,           // on_rx_response
    nullptr, nullptr, nullptr,
};

static struct {
    pj_mutex_t *mutex; // "nuvsrv"; null before start-up and after shut-down
    pj_sockaddr list[SERVER_ADDR_MAX];
    int count;
    // Host names whose addresses are in the list: never looked up again until the next
    // reset (a lookup may stall, and route headers are seen on the stack's thread).
    char names[SERVER_NAME_MAX][SERVER_NAME_SIZE];
    int name_count;
    int lookups; // name lookups done since start-up
    // Host names whose last lookup failed, and when (pj_gettickcount's milliseconds).
    char failed[SERVER_FAILED_MAX][SERVER_NAME_SIZE];
    pj_uint32_t failed_at[SERVER_FAILED_MAX];
    int failed_count;
    // Realms named by the challenges to our pending REGISTERs. Emptied at each apply: the
    // first REGISTER after an apply carries no credentials, so it is challenged again and
    // teaches the realms afresh.
    char realms[SERVER_REALM_MAX][SERVER_REALM_SIZE];
    int realm_count;
} srv;

int engine_guard_start(pj_pool_t *pool)
{
    if (pj_mutex_create_simple(pool, "nuvsrv", &srv.mutex) != PJ_SUCCESS) {
        srv.mutex = nullptr;
        return -1;
    }
    if (pjsip_endpt_register_module(pjsua_get_pjsip_endpt(), &guard_module) != PJ_SUCCESS)
        return -1;
    if (pjsip_endpt_register_module(pjsua_get_pjsip_endpt(), &challenge_module) != PJ_SUCCESS)
        return -1;
    return 0;
}

void engine_guard_stop(void)
{
    srv.mutex = nullptr;
    guard_module.id = -1;
    challenge_module.id = -1;
}

static void srv_lock(void)
{
    if (srv.mutex)
        pj_mutex_lock(srv.mutex);
}

static void srv_unlock(void)
{
    if (srv.mutex)
        pj_mutex_unlock(srv.mutex);
}

static int list_find(const pj_sockaddr *a)
{
    for (int i = 0; i < srv.count; i++)
        if (pj_sockaddr_cmp(&srv.list[i], a) == 0)
            return i;
    return -1;
}

int engine_server_addr_known(const pj_sockaddr_t *addr)
{
    if (!addr)
        return 0;
    pj_sockaddr a;
    pj_sockaddr_cp(&a, addr);
    pj_sockaddr_set_port(&a, 0);
    srv_lock();
    int found = list_find(&a) >= 0;
    srv_unlock();
    return found;
}

void engine_server_addr_add(const pj_sockaddr_t *addr)
{
    if (!addr)
        return;
    pj_sockaddr a;
    pj_sockaddr_cp(&a, addr);
    pj_sockaddr_set_port(&a, 0);
    srv_lock();
    if (list_find(&a) < 0 && srv.count < SERVER_ADDR_MAX)
        srv.list[srv.count++] = a;
    srv_unlock();
}

void engine_server_addr_reset(void)
{
    srv_lock();
    srv.count = 0;
    srv.name_count = 0;
    srv.failed_count = 0;
    srv_unlock();
}

void engine_server_realms_reset(void)
{
    srv_lock();
    srv.realm_count = 0;
    srv_unlock();
}

int engine_server_name_lookups(void)
{
    srv_lock();
    int n = srv.lookups;
    srv_unlock();
    return n;
}

// Finds text in a table of count entries of size bytes each; the lock is held.
static int table_find(const char *table, int size, int count, const char *text)
{
    for (int i = 0; i < count; i++)
        if (strcmp(table + (size_t)i * size, text) == 0)
            return i;
    return -1;
}

// Adds text to the table unless it is there or full; the lock is held.
static void table_add(char *table, int size, int max, int *count, const char *text)
{
    if (table_find(table, size, *count, text) < 0 && *count < max) {
        engine_copy_text(table + (size_t)*count * size, size, text);
        (*count)++;
    }
}

static pj_uint32_t now_ms(void)
{
    pj_time_val t;
    pj_gettickcount(&t);
    return (pj_uint32_t)PJ_TIME_VAL_MSEC(t);
}

// 1 when host failed to resolve less than SERVER_FAILED_MS ago; forgets an older failure.
// The lock is held.
static int name_failed_lately(const char *host)
{
    int i = table_find(srv.failed[0], SERVER_NAME_SIZE, srv.failed_count, host);
    if (i < 0)
        return 0;
    if (now_ms() - srv.failed_at[i] < SERVER_FAILED_MS)
        return 1;
    srv.failed_count--;
    if (i != srv.failed_count) {
        memcpy(srv.failed[i], srv.failed[srv.failed_count], SERVER_NAME_SIZE);
        srv.failed_at[i] = srv.failed_at[srv.failed_count];
    }
    return 0;
}

// 1 when host was resolved before and its addresses are in the list, or when it failed to
// resolve lately; else counts the lookup the caller is about to make and returns 0.
static int name_known_or_count(const char *host)
{
    srv_lock();
    int known = table_find(srv.names[0], SERVER_NAME_SIZE, srv.name_count, host) >= 0 ||
                name_failed_lately(host);
    if (!known)
        srv.lookups++;
    srv_unlock();
    return known;
}

// Notes a failed lookup of host; when the table is full, the oldest failure makes room.
static void name_failed(const char *host)
{
    srv_lock();
    int i = table_find(srv.failed[0], SERVER_NAME_SIZE, srv.failed_count, host);
    if (i < 0 && srv.failed_count < SERVER_FAILED_MAX)
        i = srv.failed_count++;
    if (i < 0) {
        i = 0;
        for (int j = 1; j < srv.failed_count; j++)
            if (srv.failed_at[j] - srv.failed_at[i] > 0x80000000u)
                i = j;
    }
    engine_copy_text(srv.failed[i], SERVER_NAME_SIZE, host);
    srv.failed_at[i] = now_ms();
    srv_unlock();
}

static void name_remember(const char *host)
{
    srv_lock();
    table_add(srv.names[0], SERVER_NAME_SIZE, SERVER_NAME_MAX, &srv.name_count, host);
    srv_unlock();
}

// 1 for an IPv4 or IPv6 address literal, which needs no lookup.
static int host_is_literal(const char *host)
{
    pj_str_t h = pj_str((char *)host);
    pj_in6_addr a;
    return pj_inet_pton(pj_AF_INET(), &h, &a) == PJ_SUCCESS || pj_inet_pton(pj_AF_INET6(), &h, &a) == PJ_SUCCESS;
}

void engine_server_addr_resolve(const char *server)
{
    if (!server || !server[0])
        return;
    const char *p = server;
    if (strncmp(p, "sips:", 5) == 0)
        p += 5;
    else if (strncmp(p, "sip:", 4) == 0)
        p += 4;
    const char *at = strchr(p, '@');
    if (at)
        p = at + 1;

    char host[256];
    size_t n;
    if (*p == '[') {
        p++;
        n = strcspn(p, "]");
    } else {
        if (*p == ':' || *p == 0)
            return;
        n = strcspn(p, ":/;>");
    }
    engine_copy_bytes(host, sizeof host, p, n);
    if (!host[0])
        return;

    int literal = host_is_literal(host);
    if (!literal && name_known_or_count(host))
        return;
    pj_str_t name = pj_str(host);
    pj_addrinfo ai[8];
    unsigned count = 8;
    if (pj_getaddrinfo(pj_AF_UNSPEC(), &name, &count, ai) != PJ_SUCCESS) {
        if (!literal)
            name_failed(host);
        PJ_LOG(2, (ENGINE_LOG_SENDER,
                   "Could not resolve SIP server %s; calls are accepted only from addresses that answer our REGISTER",
                   host));
        return;
    }
    for (unsigned i = 0; i < count; i++)
        if (pj_sockaddr_has_addr(&ai[i].ai_addr))
            engine_server_addr_add(&ai[i].ai_addr);
    if (!literal && count > 0)
        name_remember(host);
}

// Adds the host of one printed route header ("Path: <sip:127.0.0.4;lr>").
static void learn_route_header(pjsip_hdr *hdr)
{
    char printed[299];
    int len = pjsip_hdr_print_on(hdr, printed, sizeof printed - 1);
    if (len <= 0)
        return;
    printed[len] = 0;
    const char *p = strstr(printed, "sip:");
    if (!p)
        return;
    p += 4;
    const char *at = strchr(p, '@');
    const char *gt = strchr(p, '>');
    if (at && (!gt || at < gt))
        p = at + 1;
    char host[64];
    engine_copy_bytes(host, sizeof host, p, strcspn(p, ":;>"));
    if (!host[0])
        return;
    // This runs on the stack's thread at every registration refresh: a name is looked up
    // only the first time.
    int literal = host_is_literal(host);
    if (!literal && name_known_or_count(host))
        return;
    pj_str_t h = pj_str(host);
    pj_sockaddr a;
    if (pj_sockaddr_parse(pj_AF_UNSPEC(), 0, &h, &a) == PJ_SUCCESS && pj_sockaddr_has_addr(&a)) {
        engine_server_addr_add(&a);
        if (!literal)
            name_remember(host);
    } else if (!literal) {
        name_failed(host);
    }
}

void engine_server_addr_learn(pjsip_rx_data *rdata)
{
    if (pj_sockaddr_has_addr(&rdata->pkt_info.src_addr))
        engine_server_addr_add(&rdata->pkt_info.src_addr);
    pjsip_msg *msg = rdata->msg_info.msg;
    if (!msg)
        return;
    static const char *const names[] = {"Path", "Service-Route", "Record-Route"};
    for (const char *n : names) {
        pj_str_t name = pj_str((char *)n);
        pjsip_hdr *h = (pjsip_hdr *)pjsip_msg_find_hdr_by_name(msg, &name, nullptr);
        while (h) {
            learn_route_header(h);
            h = (pjsip_hdr *)pjsip_msg_find_hdr_by_name(msg, &name, h->next);
        }
    }
}

pj_bool_t engine_guard_on_rx_request(pjsip_rx_data *rdata)
{
    pjsip_msg *msg = rdata ? rdata->msg_info.msg : nullptr;
    if (!msg)
        return PJ_FALSE;
    const pjsip_to_hdr *to = rdata->msg_info.to;
    int in_dialog = to && to->tag.slen > 0;
    int is_refer = pjsip_method_cmp(&msg->line.req.method, pjsip_get_refer_method()) == 0;
    int check = in_dialog ? is_refer : engine_server_only();
    if (!check || engine_server_addr_known(&rdata->pkt_info.src_addr))
        return PJ_FALSE;

    const pj_str_t *method = &msg->line.req.method.name;
    PJ_LOG(3, (ENGINE_LOG_SENDER, "Dropped %.*s from %s:%d (not from the SIP server)", (int)method->slen,
               method->ptr, rdata->pkt_info.src_name, rdata->pkt_info.src_port));
    engine_event ev;
    memset(&ev, 0, sizeof ev);
    ev.kind = EV_REQUEST_REFUSED;
    ev.call_id = -1;
    ev.value = 1;
    engine_copy_pj_str(ev.text, sizeof ev.text, method);
    engine_copy_text(ev.number, sizeof ev.number, rdata->pkt_info.src_name);
    engine_emit(&ev);
    return PJ_TRUE;
}

// ---- Digest challenges

// The realm of a WWW-Authenticate or Proxy-Authenticate header (quotes already removed by
// the parser).
static const pj_str_t *challenge_realm(const pjsip_hdr *hdr)
{
    const pjsip_www_authenticate_hdr *h = (const pjsip_www_authenticate_hdr *)hdr;
    return &h->challenge.digest.realm;
}

static void realm_text(const pj_str_t *realm, char *out)
{
    engine_copy_bytes(out, SERVER_REALM_SIZE, realm->ptr, realm->slen > 0 ? (size_t)realm->slen : 0);
}

static int realm_known(const char *realm)
{
    srv_lock();
    int found = table_find(srv.realms[0], SERVER_REALM_SIZE, srv.realm_count, realm) >= 0;
    srv_unlock();
    return found;
}

static void realm_learn(const char *realm)
{
    srv_lock();
    table_add(srv.realms[0], SERVER_REALM_SIZE, SERVER_REALM_MAX, &srv.realm_count, realm);
    srv_unlock();
}

int engine_server_realm_known(const char *realm)
{
    return realm && realm_known(realm);
}

// What a 401 or 407 answers. The stack finds our client transaction for it from its branch
// (in our Via, which a sender off the path cannot guess) and its CSeq method, and takes INVITE
// and ACK for one: a response whose CSeq names ACK finds our INVITE's transaction and is taken
// as its answer. So the CSeq only finds the transaction; what was challenged is read from the
// transaction itself.
enum {
    CHALLENGED_NONE,      // no such transaction
    CHALLENGED_OUTSIDE,   // a request of ours outside a dialog (a new call, say)
    CHALLENGED_REGISTER,  // one of our REGISTERs
    CHALLENGED_CANCEL,    // one of our CANCELs, which cannot be challenged
    CHALLENGED_IN_DIALOG, // a request we sent inside a dialog: it carries a To tag
    CHALLENGED_NOT_OURS,  // the CSeq names another method or number than the transaction's
    CHALLENGED_FINISHED,  // the transaction has had its final answer: a repeat, which it absorbs
};

// 1 when the REGISTER asks for a binding: some Contact whose own expires parameter, or else
// the Expires header, is not 0 (a REGISTER without a Contact, or with "*", binds nothing).
static int register_binds(const pjsip_msg *msg)
{
    const pjsip_expires_hdr *exp = (const pjsip_expires_hdr *)pjsip_msg_find_hdr(msg, PJSIP_H_EXPIRES, nullptr);
    const pjsip_contact_hdr *c = (const pjsip_contact_hdr *)pjsip_msg_find_hdr(msg, PJSIP_H_CONTACT, nullptr);
    for (; c; c = (const pjsip_contact_hdr *)pjsip_msg_find_hdr(msg, PJSIP_H_CONTACT, c->next)) {
        if (c->star)
            continue;
        if (c->expires != PJSIP_EXPIRES_NOT_SPECIFIED ? c->expires != 0 : !exp || exp->ivalue != 0)
            return 1;
    }
    return 0;
}

// Where the transaction sent its request: the connection's remote address over TCP and TLS,
// else the address its destination resolved to (not the Request-URI's or a Route's name, which
// any far end or transfer can choose). Cleared when it has not been sent yet. The group lock
// is held.
static void tsx_destination(const pjsip_transaction *tsx, pj_sockaddr *dest)
{
    pj_bzero(dest, sizeof *dest);
    if (tsx->is_reliable) {
        if (tsx->transport)
            pj_sockaddr_cp(dest, &tsx->transport->key.rem_addr);
    } else if (tsx->addr_len > 0) {
        pj_sockaddr_cp(dest, &tsx->addr);
    }
}

// Fills *teach with 1 when the challenge is the first final answer to a REGISTER of ours that
// binds: the one answer whose realm is learnt. The transaction is marked so that a copy of
// that answer, taken in at the same time, teaches nothing again. Fills *dest with where a
// request outside a dialog was sent.
static int challenged_request(pjsip_rx_data *rdata, int *teach, pj_sockaddr *dest)
{
    *teach = 0;
    pj_bzero(dest, sizeof *dest);
    if (!rdata->msg_info.via || !rdata->msg_info.cseq)
        return CHALLENGED_NONE;
    const pjsip_cseq_hdr *cseq = rdata->msg_info.cseq;
    pj_str_t key;
    if (pjsip_tsx_create_key(rdata->tp_info.pool, &key, PJSIP_ROLE_UAC, &cseq->method, rdata) != PJ_SUCCESS)
        return CHALLENGED_NONE;
    // The reference keeps the transaction alive while we look at it; its group lock keeps its
    // state and the request it sent from changing on another thread meanwhile.
    pjsip_transaction *tsx = pjsip_tsx_layer_find_tsx2(&key, PJ_TRUE);
    if (!tsx)
        return CHALLENGED_NONE;
    int what = CHALLENGED_OUTSIDE;
    pj_grp_lock_acquire(tsx->grp_lock);
    const pjsip_tx_data *sent = tsx->last_tx;
    if (pjsip_method_cmp(&cseq->method, &tsx->method) != 0 || cseq->cseq != tsx->cseq) {
        what = CHALLENGED_NOT_OURS;
    } else if (tsx->state >= PJSIP_TSX_STATE_COMPLETED || !sent || !sent->msg ||
               sent->msg->type != PJSIP_REQUEST_MSG) {
        // This module runs before the transaction layer, which absorbs a repeated final
        // answer. Once an INVITE transaction has acknowledged one, it keeps the ACK in place
        // of its request, and the ACK carries the answer's To tag (nothing else keeps the
        // request of a re-INVITE): a finished transaction no longer tells what it sent.
        what = CHALLENGED_FINISHED;
    } else if (tsx->method.id == PJSIP_REGISTER_METHOD) {
        what = CHALLENGED_REGISTER;
        if (challenge_module.id >= 0 && !tsx->mod_data[challenge_module.id] && register_binds(sent->msg)) {
            tsx->mod_data[challenge_module.id] = &challenge_module;
            *teach = 1;
        }
    } else if (tsx->method.id == PJSIP_CANCEL_METHOD) {
        what = CHALLENGED_CANCEL;
    } else {
        // Still waiting for its final answer, the transaction holds the request it sent.
        const pjsip_to_hdr *to = (const pjsip_to_hdr *)pjsip_msg_find_hdr(sent->msg, PJSIP_H_TO, nullptr);
        if (to && to->tag.slen > 0)
            what = CHALLENGED_IN_DIALOG;
        else
            tsx_destination(tsx, dest);
    }
    pj_grp_lock_release(tsx->grp_lock);
    pj_grp_lock_dec_ref(tsx->grp_lock);
    return what;
}

// One line for a whole answer whose challenges are all removed, whatever their number. A
// repeat after the final answer is only a debug line: a server repeats its challenge when
// our ACK is lost, and nothing is wrong.
static void challenge_log_ignored(const pjsip_rx_data *rdata, int what, const char *realm, const pj_sockaddr *dest)
{
    const pjsip_cseq_hdr *cseq = rdata->msg_info.cseq;
    int method_len = (int)cseq->method.name.slen;
    const char *method = cseq->method.name.ptr;
    const char *from = rdata->pkt_info.src_name;
    int port = rdata->pkt_info.src_port;
    if (what == CHALLENGED_NOT_OURS)
        PJ_LOG(3, (ENGINE_LOG_SENDER,
                   "Ignored a challenge for realm \"%s\" from %s:%d (CSeq %d %.*s is not our request's)", realm,
                   from, port, (int)cseq->cseq, method_len, method));
    else if (what == CHALLENGED_CANCEL)
        PJ_LOG(3, (ENGINE_LOG_SENDER, "Ignored a challenge for realm \"%s\" from %s:%d to CANCEL (never answered)",
                   realm, from, port));
    else if (what == CHALLENGED_NONE)
        PJ_LOG(3, (ENGINE_LOG_SENDER, "Ignored a challenge for realm \"%s\" from %s:%d (no request of ours waits for it)",
                   realm, from, port));
    else if (what == CHALLENGED_OUTSIDE) {
        char to[PJ_INET6_ADDRSTRLEN + 10] = "nowhere yet";
        if (pj_sockaddr_has_addr(dest))
            pj_sockaddr_print(dest, to, sizeof to, 3);
        PJ_LOG(3, (ENGINE_LOG_SENDER,
                   "Ignored a challenge for realm \"%s\" from %s:%d (our %.*s went to %s, not to the SIP server)",
                   realm, from, port, method_len, method, to));
    } else if (what == CHALLENGED_IN_DIALOG)
        PJ_LOG(3, (ENGINE_LOG_SENDER, "Ignored a challenge for realm \"%s\" from %s:%d to %.*s (inside a call)", realm,
                   from, port, method_len, method));
    else
        PJ_LOG(4, (ENGINE_LOG_SENDER,
                   "Ignored a challenge for realm \"%s\" from %s:%d to %.*s (a repeat after its final answer)", realm,
                   from, port, method_len, method));
}

// The rule for a 401 or 407, whose failing challenge headers are removed:
// - a challenge to one of our REGISTERs still waiting for its answer is answered whatever its
//   source: the transaction match is the guard (a sender on the path could forge the source
//   too), and a registrar may answer from an address its name did not give or before its
//   name resolved. It teaches one realm, the first it names, and only as the first answer to
//   a REGISTER that binds: the un-REGISTER an apply sends to the previous server, and any
//   REGISTER answered by someone on the path, must not fill the table before the new
//   server's realm is learnt;
// - a challenge to a request we sent inside a call is never answered, whoever sends it: a
//   server that record-routes passes the far end's challenge on from its own address, and
//   the server's realm is no secret to the far end;
// - a challenge whose CSeq names another method or number than its transaction's is never
//   answered: a far end answering our re-INVITE with "CSeq: <n> ACK" is passed on by the
//   server as a response it cannot match, from the server's own address;
// - a repeat to a transaction that has had its final answer is absorbed by the stack, and
//   loses its challenge too;
// - a challenge to our CANCEL is never answered, whoever sends it: a CANCEL cannot be
//   challenged;
// - a challenge to another request outside a dialog (our first INVITE, say) is answered only
//   when the transaction sent the request to a learnt SIP-server address, the answer comes
//   from one, and it names a learnt realm. The source of an answer over UDP is easily forged,
//   and the stack sends the request again to where the transaction went: a host the phone
//   calls directly (typed in, or named by a transfer) could otherwise answer from the
//   server's address and have our credentials;
// - a challenge that answers no transaction of ours is dropped by the stack anyway.
static pj_bool_t challenge_on_rx_response(pjsip_rx_data *rdata)
{
    pjsip_msg *msg = rdata ? rdata->msg_info.msg : nullptr;
    if (!msg || msg->type != PJSIP_RESPONSE_MSG)
        return PJ_FALSE;
    int code = msg->line.status.code;
    if (code != PJSIP_SC_UNAUTHORIZED && code != PJSIP_SC_PROXY_AUTHENTICATION_REQUIRED)
        return PJ_FALSE;
    int teach = 0;
    pj_sockaddr dest;
    int what = challenged_request(rdata, &teach, &dest);
    int to_server = what == CHALLENGED_OUTSIDE && pj_sockaddr_has_addr(&dest) && engine_server_addr_known(&dest);
    int from_server = what == CHALLENGED_OUTSIDE && engine_server_addr_known(&rdata->pkt_info.src_addr);
    int logged = 0;
    // In message order, so that the realm taught is the first one the answer names.
    pjsip_hdr *h = msg->hdr.next;
    while (h != &msg->hdr) {
        pjsip_hdr *next = h->next;
        if (h->type != PJSIP_H_WWW_AUTHENTICATE && h->type != PJSIP_H_PROXY_AUTHENTICATE) {
            h = next;
            continue;
        }
        char realm[SERVER_REALM_SIZE];
        realm_text(challenge_realm(h), realm);
        if (what == CHALLENGED_REGISTER) {
            if (teach)
                realm_learn(realm);
            teach = 0;
        } else if (what != CHALLENGED_OUTSIDE || !to_server) {
            if (!logged)
                challenge_log_ignored(rdata, what, realm, &dest);
            logged = 1;
            pj_list_erase(h);
        } else if (!from_server || !realm_known(realm)) {
            PJ_LOG(3, (ENGINE_LOG_SENDER, "Ignored a challenge for realm \"%s\" from %s:%d (not the SIP server's)",
                       realm, rdata->pkt_info.src_name, rdata->pkt_info.src_port));
            pj_list_erase(h);
        }
        h = next;
    }
    return PJ_FALSE;
}
