// The SIP-server guard: a module that sees each request before the transaction layer and
// silently drops what must come from the SIP server and does not, and the list of the
// server's addresses it checks against.
#include <stdio.h>
#include <string.h>

#include "engine/engine_internal.h"

#define SERVER_ADDR_MAX 16

static pjsip_module guard_module = {
    nullptr, nullptr,                 // prev, next
    {(char *)"mod-nuv-guard", 13},    // name
    -1,                               // id
    PJSIP_MOD_PRIORITY_TSX_LAYER - 1, // sees each request before the transaction layer
    nullptr, nullptr, nullptr, nullptr, // load, start, stop, unload
    engine_guard_on_rx_request,       // on_rx_request
    nullptr, nullptr, nullptr, nullptr, // on_rx_response, on_tx_request, on_tx_response, on_tsx_state
};

static struct {
    pj_mutex_t *mutex; // "nuvsrv"; null before start-up and after shut-down
    pj_sockaddr list[SERVER_ADDR_MAX];
    int count;
} srv;

int engine_guard_start(pj_pool_t *pool)
{
    if (pj_mutex_create_simple(pool, "nuvsrv", &srv.mutex) != PJ_SUCCESS) {
        srv.mutex = nullptr;
        return -1;
    }
    if (pjsip_endpt_register_module(pjsua_get_pjsip_endpt(), &guard_module) != PJ_SUCCESS)
        return -1;
    return 0;
}

void engine_guard_stop(void)
{
    srv.mutex = nullptr;
    guard_module.id = -1;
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
    srv_unlock();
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

    pj_str_t name = pj_str(host);
    pj_addrinfo ai[8];
    unsigned count = 8;
    if (pj_getaddrinfo(pj_AF_UNSPEC(), &name, &count, ai) != PJ_SUCCESS) {
        PJ_LOG(2, (ENGINE_LOG_SENDER,
                   "Could not resolve SIP server %s; calls are accepted only from addresses that answer our REGISTER",
                   host));
        return;
    }
    for (unsigned i = 0; i < count; i++)
        if (pj_sockaddr_has_addr(&ai[i].ai_addr))
            engine_server_addr_add(&ai[i].ai_addr);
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
    pj_str_t h = pj_str(host);
    pj_sockaddr a;
    if (pj_sockaddr_parse(pj_AF_UNSPEC(), 0, &h, &a) == PJ_SUCCESS && pj_sockaddr_has_addr(&a))
        engine_server_addr_add(&a);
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
    engine_copy_pj_str(ev.text, sizeof ev.text, method);
    engine_copy_text(ev.number, sizeof ev.number, rdata->pkt_info.src_name);
    engine_emit(&ev);
    return PJ_TRUE;
}
