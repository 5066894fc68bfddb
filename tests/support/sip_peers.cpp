// The SIP peers from the Windows side: the tests/sip scripts run through unix_cmd, baresip's
// control port (JSON in netstrings) read by one thread per agent, SIP traces parsed from
// the agents' logs. (The test CA in the ROOT store: sip_ca.cpp.)
#include <winsock2.h>
#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "support/sip_peers.h"
#include "support/unix_cmd.h"

// Drives the SIP peers of the tests from Windows: the NUV_SIP_* environment is read once into
// shared state guarded by one lock, and the tests/sip bash scripts are run through unix_cmd_run,
// their key=value output parsed into probe, scenario and agent records. Each agent gets a slot
// with a TCP connection to its control port; sip_ua_command sends a JSON command framed as a
// netstring with a fresh token, then waits on the shared condition variable until that agent's
// reader thread parses the matching answer, the same thread also collecting its events. SIP traces
// are read afterwards from the agent's log or the server's dump and searched for the nth message
// by its first line. The sip_msg_* and sip_sdp_* helpers then pull headers and audio SDP details
// out of the text found. A handle exists only between a successful sip_ua_start or sip_ua_start_at
// and sip_ua_stop.
enum {
    PEERS_CMD_MAX = 2048,
    PEERS_OUT_MAX = 4096,
    UA_RX_MAX = 256 * 1024,   // one netstring never exceeds this (help texts are ~4 KB)
    // Bound on the "data" text kept from a command's answer; longer data are cut to this size
    // minus one.
    UA_REPLY_MAX = 8192,
    // How long sip_ua_command waits for an answer before returning -2.
    UA_COMMAND_MS = 5000,
};

// One started agent: the caller threads and its reader thread share it, and fields they both touch
// are read and written under peers.lock.
struct ua_slot {
    // Nonzero from reservation in sip_ua_start_at until sip_ua_stop; ua_get rejects a slot where
    // this is 0.
    int used;
    char name[32];
    char user[64];
    char dir[260];
    int server_port;         // where it registers
    // The agent's own SIP port; ua_trace counts a traced message sent to this port as received.
    int sip_port;
    int ctrl_port;
    // Set to 0 by sip_ua_stop, a value sip_ua_stop treats like INVALID_SOCKET, so a second stop
    // does not close it again.
    SOCKET sock;
    HANDLE thread;
    sip_ua_event events[SIP_UA_EVENT_MAX];
    int event_count;         // kept events
    int event_total;         // all events, kept or not
    char want_token[16];     // the command waiting for its answer
    // Set by the reader when the answer carrying want_token arrives; cleared before every send.
    int have_reply;
    int reply_ok;
    char reply[UA_REPLY_MAX];
    // Received bytes not yet taken off as whole netstrings; rx_len counts them.
    char rx[UA_RX_MAX];
    int rx_len;
};

// Process-wide state; the condition variable is woken after every batch any reader parses, so
// command waiters and event waiters of all agents share it and each rechecks its own condition.
static struct {
    INIT_ONCE once;
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE changed;
    int wsa_started;
    // Incremented atomically, so every command in the process carries a different token.
    LONG token_counter;
    int env_ok;
    sip_env env;
    ua_slot ua[SIP_UA_MAX];
} peers = {INIT_ONCE_STATIC_INIT};

static BOOL CALLBACK peers_init_once(PINIT_ONCE, PVOID, PVOID *)
{
    InitializeCriticalSection(&peers.lock);
    InitializeConditionVariable(&peers.changed);
    return TRUE;
}

static void peers_lock(void)
{
    // Creates the lock and condition variable on first use from whichever thread comes first, so
    // no separate init call is needed.
    InitOnceExecuteOnce(&peers.once, peers_init_once, NULL, NULL);
    EnterCriticalSection(&peers.lock);
}

static void peers_unlock(void)
{
    LeaveCriticalSection(&peers.lock);
}

// Copies at most out_size - 1 bytes and always terminates; len -1 takes the whole string, e.g.
// out_size 4 with "hello" gives "hel".
static void copy_text(char *out, int out_size, const char *text, int len)
{
    if (!out || out_size <= 0)
        return;
    if (len < 0)
        len = (int)strlen(text);
    if (len > out_size - 1)
        len = out_size - 1;
    memcpy(out, text, (size_t)len);
    out[len] = 0;
}

// ---- Environment and scripts

int sip_env_load(sip_env *env)
{
    // Any of the six variables missing, or a port that does not parse to a positive number ("abc"
    // gives 0), returns -1 and stores nothing.
    sip_env e;
    memset(&e, 0, sizeof e);
    const char *udp = getenv("NUV_SIP_UDP_PORT");
    const char *tcp = getenv("NUV_SIP_TCP_PORT");
    const char *tls = getenv("NUV_SIP_TLS_PORT");
    const char *dir = getenv("NUV_SIP_DIR");
    const char *ca = getenv("NUV_SIP_CA_PEM");
    const char *src = getenv("NUV_SOURCE_DIR");
    if (!udp || !tcp || !tls || !dir || !ca || !src)
        return -1;
    e.udp_port = atoi(udp);
    e.tcp_port = atoi(tcp);
    e.tls_port = atoi(tls);
    snprintf(e.dir, sizeof e.dir, "%s", dir);
    snprintf(e.ca_pem, sizeof e.ca_pem, "%s", ca);
    // The CA path is also kept in Windows form for code on this side.
    unix_path_to_win(e.ca_pem, e.ca_pem_win, sizeof e.ca_pem_win);
    snprintf(e.scripts, sizeof e.scripts, "%s/tests/sip", src);
    if (e.udp_port <= 0 || e.tcp_port <= 0 || e.tls_port <= 0)
        return -1;
    // Published under the lock together with env_ok so env_ready can skip reloading afterwards.
    peers_lock();
    peers.env = e;
    peers.env_ok = 1;
    peers_unlock();
    if (env)
        *env = e;
    return 0;
}

const sip_env *sip_env_get(void)
{
    // Points at the shared copy, which stays zeroed until a load has succeeded.
    return &peers.env;
}

static int env_ready(void)
{
    // Loads lazily on the first call that needs the environment; once env_ok is set no variable is
    // read again.
    return peers.env_ok || sip_env_load(NULL) == 0;
}

void sip_server_hostport(int transport, char *out, int out_size)
{
    // The result is not checked: without the environment the port stays 0.
    env_ready();
    // Transport 1 picks TCP, 2 TLS, and every other value UDP.
    int port = transport == 1 ? peers.env.tcp_port
             : transport == 2 ? peers.env.tls_port : peers.env.udp_port;
    snprintf(out, (size_t)out_size, "127.0.0.1:%d", port);
}

// Runs one of the tests/sip scripts with bash; fmt gives its arguments. Returns the exit
// status as unix_cmd_run does.
static int script_vrun(char *out, int out_size, char *err, int err_size, int timeout_ms,
                       const char *script, const char *fmt, va_list ap)
{
    if (!env_ready()) {
        fprintf(stderr, "sip_peers: not under with-kamailio.sh (NUV_SIP_* missing)\n");
        return -1;
    }
    char args[PEERS_CMD_MAX];
    vsnprintf(args, sizeof args, fmt, ap);
    char cmd[PEERS_CMD_MAX + 600];
    // The script's arguments are pasted unquoted, so bash splits them into words; exec makes bash
    // itself the process unix_cmd_run waits for.
    snprintf(cmd, sizeof cmd, "NUV_SIP_DIR='%s' exec bash '%s/%s' %s", peers.env.dir,
             peers.env.scripts, script, args);
    int rc = unix_cmd_run(cmd, timeout_ms, out, out_size, err, err_size);
    // Every caller in this file passes an error buffer, so err is read without a null check.
    if (rc != 0 && err[0])
        fprintf(stderr, "sip_peers: %s: %s", script, err);
    return rc;
}

static int script_run(char *out, int out_size, int timeout_ms, const char *script,
                      const char *fmt, ...)
{
    char err[PEERS_OUT_MAX];
    va_list ap;
    va_start(ap, fmt);
    int rc = script_vrun(out, out_size, err, sizeof err, timeout_ms, script, fmt, ap);
    va_end(ap);
    return rc;
}

// The value of a "key=value" line of a script's output. Returns 1 when present.
static int kv_get(const char *out, const char *key, char *val, int val_size)
{
    // A key matches only the whole name before '=': key "port" takes "port=5060" but not
    // "ports=1"; "port=" gives an empty value. The first matching line wins, and on no match val
    // is emptied.
    size_t klen = strlen(key);
    for (const char *p = out; p && *p;) {
        const char *eol = strchr(p, '\n');
        int len = eol ? (int)(eol - p) : (int)strlen(p);
        if ((size_t)len > klen && strncmp(p, key, klen) == 0 && p[klen] == '=') {
            copy_text(val, val_size, p + klen + 1, len - (int)klen - 1);
            return 1;
        }
        p = eol ? eol + 1 : NULL;
    }
    if (val && val_size > 0)
        val[0] = 0;
    return 0;
}

static int kv_int(const char *out, const char *key)
{
    char v[32];
    // -1 when the key is absent; a value that is not a number gives 0.
    return kv_get(out, key, v, sizeof v) ? atoi(v) : -1;
}

int sip_free_port(void)
{
    if (!env_ready())
        return -1;
    char cmd[PEERS_CMD_MAX], out[64];
    // Sources the scripts' lib.sh and calls its sip_free_port function for a UDP port; its first
    // printed number is the answer.
    snprintf(cmd, sizeof cmd, "exec bash -c '. \"%s/lib.sh\" && sip_free_port udp'",
             peers.env.scripts);
    if (unix_cmd_run(cmd, 10000, out, sizeof out, NULL, 0) != 0)
        return -1;
    int port = atoi(out);
    return port > 0 ? port : -1;
}

// ---- Crafted requests

static int probe_run(char *out, int out_size, char *err, int err_size, int timeout_ms, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int rc = script_vrun(out, out_size, err, err_size, timeout_ms, "probe.sh", fmt, ap);
    va_end(ap);
    return rc;
}

// kind 0 sends an INVITE, 1 OPTIONS, 2 REFER. received, first and log are filled from whatever the
// script printed even when it failed, so a caller can still inspect them; an absent count becomes
// 0.
int sip_probe(int kind, const char *from_ip, const char *host, int port, int tcp, int wait_ms,
              const char *extra, sip_probe_result *out)
{
    static const char *const kinds[] = {"invite", "options", "refer"};
    if (!out || kind < 0 || kind > 2 || !from_ip || !host)
        return -1;
    memset(out, 0, sizeof *out);
    char buf[PEERS_OUT_MAX], err[PEERS_OUT_MAX];
    // The script ends itself by wait_ms + 60 s whatever sipp does; this limit, past that,
    // only ends a script that hangs.
    int rc = probe_run(buf, sizeof buf, err, sizeof err, wait_ms + 90000, "%s %s %s:%d %s %d %s",
                       kinds[kind], from_ip, host, port, tcp ? "tcp" : "udp", wait_ms,
                       extra ? extra : "");
    out->received = kv_int(buf, "received");
    kv_get(buf, "first", out->first, sizeof out->first);
    kv_get(buf, "log", out->log, sizeof out->log);
    if (out->received < 0)
        out->received = 0;
    // Success depends only on the script's status, not on how many answers were received.
    if (rc == 0)
        return 0;
    // A status of -2 is reported as the script overrunning its time limit.
    if (rc == -2)
        snprintf(out->error, sizeof out->error, "probe.sh did not end within %d ms", wait_ms + 90000);
    else
        snprintf(out->error, sizeof out->error, "probe.sh status %d: %s", rc, err[0] ? err : "(no reason given)");
    return -1;
}

// ---- sipp scenarios

static int sipp_parse(const char *buf, sip_sipp *s)
{
    // Only dir is required; port and status become -1 when absent and pid becomes 0, which
    // sip_sipp_stop refuses.
    memset(s, 0, sizeof *s);
    kv_get(buf, "dir", s->dir, sizeof s->dir);
    s->port = kv_int(buf, "port");
    s->pid = kv_int(buf, "pid");
    s->status = kv_int(buf, "status");
    if (s->pid < 0)
        s->pid = 0;
    return s->dir[0] ? 0 : -1;
}

int sip_sipp_start(const char *scenario, const char *args, sip_sipp *out)
{
    if (!scenario || !args || !out)
        return -1;
    char buf[PEERS_OUT_MAX];
    // "bg" leaves the scenario running; success needs its directory, port and process id in the
    // output.
    int rc = script_run(buf, sizeof buf, 20000, "sipp-run.sh", "bg %s %s", scenario, args);
    if (rc != 0 || sipp_parse(buf, out) != 0 || out->port <= 0 || out->pid <= 0)
        return -1;
    return 0;
}

// The extra keys hand the scenario the hosts it is to put into its answers; ip is the address it
// listens on.
int sip_registrar_start(const char *ip, sip_sipp *out)
{
    if (!ip)
        return -1;
    char args[256];
    snprintf(args, sizeof args,
             "-i %s -key path_host 127.0.0.4 -key service_host 127.0.0.5 -key rr_host 127.0.0.6 "
             "-key sips_host 127.0.0.7", ip);
    return sip_sipp_start("registrar", args, out);
}

// Runs the scenario to its end ("fg"), then reads "REFER answered <code>" from its actions.log and
// returns that code. Example: "REFER answered 202" gives 202; a missing line or log gives 0, a
// failed run -1.
int sip_early_refer(const char *from_ip, const char *user, const char *refer_to, sip_sipp *out)
{
    if (!from_ip || !user || !refer_to || !env_ready())
        return -1;
    sip_sipp s;
    char buf[PEERS_OUT_MAX];
    int rc = script_run(buf, sizeof buf, 30000, "sipp-run.sh",
                        "fg early-refer -i %s -s %s -au carol -ap carol-pw -key from_user carol "
                        "-key refer_to '%s' -aa -m 1 -timeout 15s 127.0.0.1:%d",
                        from_ip, user, refer_to, peers.env.udp_port);
    if (rc != 0 || sipp_parse(buf, &s) != 0)
        return -1;
    if (out)
        *out = s;
    char actions[1024];
    // The run itself succeeded, so an unreadable actions log yields 0 rather than -1.
    if (sip_sipp_actions(&s, actions, sizeof actions) < 0)
        return 0;
    const char *p = strstr(actions, "REFER answered ");
    // 15 is the length of "REFER answered ", so atoi starts at the status code.
    return p ? atoi(p + 15) : 0;
}

// Registers contact for user through a one-message scenario; success needs status 0 in the output.
int sip_server_bind(const char *user, const char *auth_user, const char *password, const char *contact,
                    int expires)
{
    if (!user || !auth_user || !password || !contact || !env_ready())
        return -1;
    // sipp's own limit ends a run that got no answer: past a transaction's 32 s time-out.
    char buf[PEERS_OUT_MAX];
    sip_sipp s;
    int rc = script_run(buf, sizeof buf, 60000, "sipp-run.sh",
                        "fg register -i 127.0.0.1 -s %s -au %s -ap %s -key contact %s -key expires %d -m 1 "
                        "-timeout 40s 127.0.0.1:%d",
                        user, auth_user, password, contact, expires, peers.env.udp_port);
    // An absent status parses as -1 and so counts as failure.
    if (rc != 0 || sipp_parse(buf, &s) != 0 || s.status != 0)
        return -1;
    return 0;
}

int sip_sipp_stop(sip_sipp *s)
{
    if (!s || s->pid <= 0 || !s->dir[0])
        return -1;
    char buf[256];
    int rc = script_run(buf, sizeof buf, 10000, "sipp-run.sh", "stop '%s'", s->dir);
    // pid is cleared even when the stop script failed, so a second call returns -1 without running
    // it again.
    s->pid = 0;
    return rc == 0 ? 0 : -1;
}

static int sipp_read(const sip_sipp *s, const char *file, char *buf, int size)
{
    if (!s || !s->dir[0])
        return -1;
    char path[400];
    snprintf(path, sizeof path, "%s/%s", s->dir, file);
    // Returns whatever unix_file_read returns for the file inside the scenario's directory.
    return unix_file_read(path, buf, size);
}

int sip_sipp_actions(const sip_sipp *s, char *buf, int size)
{
    return sipp_read(s, "actions.log", buf, size);
}

int sip_sipp_messages(const sip_sipp *s, char *buf, int size)
{
    return sipp_read(s, "messages.log", buf, size);
}

// ---- baresip agents: the control connection

// Copies the JSON string or literal after "key": into out. Returns 1 when found. Escapes
// are decoded; \u sequences become "?".
static int json_get(const char *json, int len, const char *key, char *out, int out_size)
{
    // The first "key": anywhere in the text matches, even inside a nested object or a string, and
    // no blank may sit between the key and the colon. Example: in {"ok":true,"data":"a\nb"} key ok
    // gives "true" and key data gives a, newline, b. Returns 1 when the key is found, even if out
    // is cut short.
    char pat[48];
    snprintf(pat, sizeof pat, "\"%s\":", key);
    size_t plen = strlen(pat);
    const char *end = json + len;
    const char *p = json;
    for (; p + plen <= end; p++) {
        if (memcmp(p, pat, plen) == 0)
            break;
    }
    if (p + plen > end)
        return 0;
    p += plen;
    int n = 0;
    // A quoted value runs to the next unescaped quote; an unquoted one runs to the next ',' or
    // '}'.
    if (p < end && *p == '"') {
        for (p++; p < end && *p != '"'; p++) {
            char c = *p;
            if (c == '\\' && p + 1 < end) {
                p++;
                switch (*p) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'u': c = '?'; p += (end - p > 4) ? 4 : 0; break;
                default: c = *p; break;
                }
            }
            if (n < out_size - 1)
                out[n++] = c;
        }
    } else {
        for (; p < end && *p != ',' && *p != '}'; p++) {
            if (n < out_size - 1)
                out[n++] = *p;
        }
    }
    if (out_size > 0)
        out[n] = 0;
    return 1;
}

// One netstring's JSON from the agent: an event or a command's answer. Lock held.
static void ua_handle_json(ua_slot *ua, const char *json, int len)
{
    char flag[8];
    if (json_get(json, len, "event", flag, sizeof flag) && strcmp(flag, "true") == 0) {
        if (ua->event_count < SIP_UA_EVENT_MAX) {
            sip_ua_event *ev = &ua->events[ua->event_count++];
            memset(ev, 0, sizeof *ev);
            json_get(json, len, "type", ev->type, sizeof ev->type);
            json_get(json, len, "param", ev->param, sizeof ev->param);
            json_get(json, len, "peeruri", ev->peer, sizeof ev->peer);
            json_get(json, len, "id", ev->call, sizeof ev->call);
        }
        ua->event_total++;
        return;
    }
    char token[16];
    if (json_get(json, len, "response", flag, sizeof flag) &&
        json_get(json, len, "token", token, sizeof token) && ua->want_token[0] &&
        strcmp(token, ua->want_token) == 0) {
        json_get(json, len, "ok", flag, sizeof flag);
        ua->reply_ok = strcmp(flag, "true") == 0;
        // Data longer than the reply buffer is cut.
        json_get(json, len, "data", ua->reply, sizeof ua->reply);
        ua->have_reply = 1;
        ua->want_token[0] = 0;
    }
}

// Takes every whole netstring ("<length>:<bytes>,") off the receive buffer. Lock held.
static void ua_parse_rx(ua_slot *ua)
{
    int pos = 0;
    for (;;) {
        int i = pos, len = 0;
        // At most 9 digits are read, so len cannot overflow an int.
        while (i < ua->rx_len && ua->rx[i] >= '0' && ua->rx[i] <= '9' && i - pos < 9)
            len = len * 10 + (ua->rx[i++] - '0');
        // Only digits, or nothing, so far: wait for more bytes.
        if (i >= ua->rx_len)
            break;
        if (i == pos || ua->rx[i] != ':' || len > UA_RX_MAX - 16) {
            // Out of step with the stream: drop what there is.
            pos = ua->rx_len;
            break;
        }
        // The byte after the payload is skipped as the ',' without being checked.
        if (i + 1 + len + 1 > ua->rx_len)
            break;
        ua_handle_json(ua, ua->rx + i + 1, len);
        pos = i + 1 + len + 1;
    }
    // A partial frame moves to the start of the buffer to be completed by the next recv.
    memmove(ua->rx, ua->rx + pos, (size_t)(ua->rx_len - pos));
    ua->rx_len -= pos;
}

// One thread per agent; it runs until recv returns 0 or an error, which sip_ua_stop causes by
// shutting the socket down.
static DWORD WINAPI ua_reader(LPVOID arg)
{
    ua_slot *ua = (ua_slot *)arg;
    char buf[16384];
    for (;;) {
        int n = recv(ua->sock, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        peers_lock();
        // Bytes that would overflow the buffer drop what was held; a chunk is at most 16 KB, far
        // below UA_RX_MAX, so it always fits afterwards.
        if (ua->rx_len + n > UA_RX_MAX)
            ua->rx_len = 0;
        memcpy(ua->rx + ua->rx_len, buf, (size_t)n);
        ua->rx_len += n;
        ua_parse_rx(ua);
        peers_unlock();
        // Woken outside the lock; every waiter rechecks its own condition, since all agents share
        // this variable.
        WakeAllConditionVariable(&peers.changed);
    }
    return 0;
}

static ua_slot *ua_get(int ua)
{
    // Reads used without the lock; out-of-range or free handles give NULL.
    if (ua < 0 || ua >= SIP_UA_MAX || !peers.ua[ua].used)
        return NULL;
    return &peers.ua[ua];
}

// The server port follows the transport named in options, "transport=tcp" checked before
// "transport=tls", else UDP.
int sip_ua_start(const char *name, const char *user, const char *password, const char *options)
{
    if (!env_ready())
        return -1;
    char server[64];
    int port = peers.env.udp_port;
    if (options && strstr(options, "transport=tcp"))
        port = peers.env.tcp_port;
    else if (options && strstr(options, "transport=tls"))
        port = peers.env.tls_port;
    snprintf(server, sizeof server, "127.0.0.1:%d", port);
    return sip_ua_start_at(name, user, password, server, options);
}

// Order: start Winsock once, reserve a slot under the lock, run the start script outside it (up to
// 30 s), connect to the control port, fill the slot, start the reader. Each failure releases the
// slot, and once the agent runs it is stopped too.
int sip_ua_start_at(const char *name, const char *user, const char *password, const char *server,
                    const char *options)
{
    if (!name || !user || !password || !server || !env_ready())
        return -1;
    peers_lock();
    // A failed startup leaves the flag at 0, so a later start tries again.
    if (!peers.wsa_started) {
        WSADATA wsa;
        if (WSAStartup(MAKEWORD(2, 2), &wsa) == 0)
            peers.wsa_started = 1;
    }
    int slot = -1;
    for (int i = 0; i < SIP_UA_MAX; i++) {
        if (!peers.ua[i].used) {
            slot = i;
            break;
        }
    }
    // The reservation keeps concurrent starts off this slot while the lock is dropped for the
    // script.
    if (slot >= 0)
        peers.ua[slot].used = 1;   // reserved while the agent starts
    peers_unlock();
    if (slot < 0) {
        fprintf(stderr, "sip_peers: more than %d agents\n", SIP_UA_MAX);
        return -1;
    }
    ua_slot *ua = &peers.ua[slot];

    char out[PEERS_OUT_MAX];
    int rc = script_run(out, sizeof out, 30000, "baresip-ua.sh", "start %s %s %s %s %s", name,
                        user, password, server, options ? options : "");
    // Both ports must come from the script's output; either missing (-1) means failure.
    int sip_port = kv_int(out, "sip_port"), ctrl_port = kv_int(out, "ctrl_port");
    if (rc != 0 || sip_port <= 0 || ctrl_port <= 0) {
        fprintf(stderr, "sip_peers: baresip %s did not start (%d)\n", name, rc);
        peers_lock();
        ua->used = 0;
        peers_unlock();
        return -1;
    }

    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons((u_short)ctrl_port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || connect(s, (sockaddr *)&sa, sizeof sa) != 0) {
        fprintf(stderr, "sip_peers: cannot reach the control port of %s\n", name);
        if (s != INVALID_SOCKET)
            closesocket(s);
        // The agent already runs, so it is stopped before the slot is released.
        script_run(out, sizeof out, 10000, "baresip-ua.sh", "stop %s", name);
        peers_lock();
        ua->used = 0;
        peers_unlock();
        return -1;
    }

    peers_lock();
    snprintf(ua->name, sizeof ua->name, "%s", name);
    snprintf(ua->user, sizeof ua->user, "%s", user);
    kv_get(out, "dir", ua->dir, sizeof ua->dir);
    const char *colon = strrchr(server, ':');
    ua->server_port = colon ? atoi(colon + 1) : 0;
    ua->sip_port = sip_port;
    ua->ctrl_port = ctrl_port;
    ua->sock = s;
    // Events and reply state are reset so a reused slot carries nothing from its last agent.
    ua->event_count = 0;
    ua->event_total = 0;
    ua->want_token[0] = 0;
    ua->have_reply = 0;
    ua->rx_len = 0;
    peers_unlock();
    // Started only after every field is set, since the thread reads sock and writes rx at once.
    ua->thread = CreateThread(NULL, 0, ua_reader, ua, 0, NULL);
    if (!ua->thread) {
        // Closes the socket and stops the agent the script started.
        sip_ua_stop(slot);
        return -1;
    }
    return slot;
}

// Free or out-of-range handles are ignored, so sip_ua_stop_all may pass every index. Shutting the
// socket first makes the reader's recv return; the thread gets up to 5 s before its handle is
// closed and the agent is stopped.
void sip_ua_stop(int handle)
{
    ua_slot *ua = ua_get(handle);
    if (!ua)
        return;
    if (ua->sock != INVALID_SOCKET && ua->sock != 0) {
        shutdown(ua->sock, SD_BOTH);
        closesocket(ua->sock);
    }
    if (ua->thread) {
        WaitForSingleObject(ua->thread, 5000);
        CloseHandle(ua->thread);
    }
    char out[256];
    script_run(out, sizeof out, 10000, "baresip-ua.sh", "stop %s", ua->name);
    peers_lock();
    ua->sock = 0;
    ua->thread = NULL;
    ua->used = 0;
    peers_unlock();
}

void sip_ua_stop_all(void)
{
    for (int i = 0; i < SIP_UA_MAX; i++)
        sip_ua_stop(i);
}

void sip_ua_aor(int handle, char *out, int out_size)
{
    ua_slot *ua = ua_get(handle);
    snprintf(out, (size_t)out_size, "sip:%s@127.0.0.1:%d", ua ? ua->user : "",
             peers.env.udp_port);
}

// Writes text into out as a JSON string body (quotes and backslashes escaped).
static void json_escape(const char *text, char *out, int out_size)
{
    // Only quotes and backslashes are escaped. Stopping at out_size - 2 leaves room for an escape
    // pair and the NUL: out_size 4 with a"b gives a\".
    int n = 0;
    for (const char *p = text ? text : ""; *p && n < out_size - 2; p++) {
        if (*p == '"' || *p == '\\')
            out[n++] = '\\';
        out[n++] = *p;
    }
    out[n] = 0;
}

// Returns 0 for an answer with ok true, -1 for one with ok false, and -2 for a bad handle, a
// failed send or no answer within UA_COMMAND_MS; reply receives the answer's data.
int sip_ua_command(int handle, const char *command, const char *params, char *reply,
                   int reply_size)
{
    if (reply && reply_size > 0)
        reply[0] = 0;
    ua_slot *ua = ua_get(handle);
    if (!ua || !command || !ua->thread)
        return -2;
    char cmd_esc[128], par_esc[1024];
    json_escape(command, cmd_esc, sizeof cmd_esc);
    json_escape(params, par_esc, sizeof par_esc);
    char token[16];
    // Tokens run "t1", "t2", ... through the process.
    snprintf(token, sizeof token, "t%ld", (long)InterlockedIncrement(&peers.token_counter));
    char json[1400];
    int jlen = snprintf(json, sizeof json, "{\"command\":\"%s\",\"params\":\"%s\",\"token\":\"%s\"}",
                        cmd_esc, par_esc, token);
    char frame[1500];
    // Netstring framing: the JSON's byte count, ':', the JSON, then ','.
    int flen = snprintf(frame, sizeof frame, "%d:%s,", jlen, json);

    peers_lock();
    // The token is set before sending, so an answer arriving at once already finds it.
    snprintf(ua->want_token, sizeof ua->want_token, "%s", token);
    ua->have_reply = 0;
    peers_unlock();
    if (send(ua->sock, frame, flen, 0) != flen)
        return -2;

    DWORD start = GetTickCount();
    peers_lock();
    while (!ua->have_reply) {
        // The remaining wait is recomputed after each wake, so wakes caused by other agents do not
        // extend the total beyond UA_COMMAND_MS.
        int elapsed = (int)(GetTickCount() - start);
        if (elapsed >= UA_COMMAND_MS)
            break;
        SleepConditionVariableCS(&peers.changed, &peers.lock, (DWORD)(UA_COMMAND_MS - elapsed));
    }
    int rc = !ua->have_reply ? -2 : ua->reply_ok ? 0 : -1;
    if (ua->have_reply && reply)
        copy_text(reply, reply_size, ua->reply, -1);
    // Clearing the token makes a late answer to this command be ignored by ua_handle_json.
    ua->want_token[0] = 0;
    peers_unlock();
    return rc;
}

int sip_ua_dial(int ua, const char *uri)
{
    return sip_ua_command(ua, "dial", uri, NULL, 0);
}

int sip_ua_answer(int ua)
{
    // These wrappers send a fixed command with empty parameters and return sip_ua_command's codes.
    return sip_ua_command(ua, "accept", "", NULL, 0);
}

int sip_ua_hangup(int ua)
{
    return sip_ua_command(ua, "hangup", "", NULL, 0);
}

int sip_ua_hold(int ua)
{
    return sip_ua_command(ua, "hold", "", NULL, 0);
}

int sip_ua_resume(int ua)
{
    return sip_ua_command(ua, "resume", "", NULL, 0);
}

int sip_ua_transfer(int ua, const char *uri)
{
    return sip_ua_command(ua, "transfer", uri, NULL, 0);
}

// One "sndcode" command per character; the first failure stops the rest and its code is returned;
// an empty string sends nothing and returns 0. Example: "12#" sends three commands with about 750
// ms of pauses.
int sip_ua_send_dtmf(int ua, const char *digits)
{
    if (!digits)
        return -1;
    for (const char *p = digits; *p; p++) {
        char d[2] = {*p, 0};
        int rc = sip_ua_command(ua, "sndcode", d, NULL, 0);
        if (rc != 0)
            return rc;
        // A telephone event lasts a little over 100 ms: let it end before the next.
        Sleep(250);
    }
    return 0;
}

// Counts only kept events, at most SIP_UA_EVENT_MAX; a null type counts them all.
int sip_ua_event_count(int handle, const char *type)
{
    ua_slot *ua = ua_get(handle);
    if (!ua)
        return 0;
    peers_lock();
    int n = 0;
    for (int i = 0; i < ua->event_count; i++) {
        if (!type || strcmp(ua->events[i].type, type) == 0)
            n++;
    }
    peers_unlock();
    return n;
}

// nth counts from 1 among kept events of the type (any type when null): for events A, B, A, nth 2
// of A is index 2. The list is rescanned after every wake, and the match is copied out under the
// lock.
int sip_ua_wait_event(int handle, const char *type, int nth, int timeout_ms, sip_ua_event *out)
{
    ua_slot *ua = ua_get(handle);
    if (!ua || nth < 1)
        return -1;
    DWORD start = GetTickCount();
    peers_lock();
    int found = -1;
    for (;;) {
        int seen = 0;
        for (int i = 0; i < ua->event_count && found < 0; i++) {
            if ((!type || strcmp(ua->events[i].type, type) == 0) && ++seen == nth)
                found = i;
        }
        if (found >= 0)
            break;
        int elapsed = (int)(GetTickCount() - start);
        if (elapsed >= timeout_ms)
            break;
        SleepConditionVariableCS(&peers.changed, &peers.lock, (DWORD)(timeout_ms - elapsed));
    }
    if (found >= 0 && out)
        *out = ua->events[found];
    peers_unlock();
    return found >= 0 ? 0 : -1;
}

// The first character of the param of each CALL_DTMF_START event, in arrival order, cut at
// out_size - 1.
void sip_ua_dtmf_digits(int handle, char *out, int out_size)
{
    if (!out || out_size <= 0)
        return;
    out[0] = 0;
    ua_slot *ua = ua_get(handle);
    if (!ua)
        return;
    int n = 0;
    peers_lock();
    for (int i = 0; i < ua->event_count && n < out_size - 1; i++) {
        if (strcmp(ua->events[i].type, "CALL_DTMF_START") == 0 && ua->events[i].param[0])
            out[n++] = ua->events[i].param[0];
    }
    out[n] = 0;
    peers_unlock();
}

// ---- baresip agents: the SIP trace in the log

// Reads a whole Linux file into a new heap buffer (NUL-terminated); null when unreadable.
static char *file_load(const char *linux_path, int *len_out)
{
    char win[400];
    unix_path_to_win(linux_path, win, sizeof win);
    FILE *f = fopen(win, "rb");
    if (!f)
        return NULL;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    if (size < 0)
        size = 0;
    char *buf = (char *)malloc((size_t)size + 1);
    if (!buf) {
        fclose(f);
        return NULL;
    }
    size_t n = fread(buf, 1, (size_t)size, f);
    buf[n] = 0;
    fclose(f);
    if (len_out)
        *len_out = (int)n;
    return buf;
}

// The port after the last ':' of "ip:port" (in a line cut at its end).
static int addr_port(const char *addr, const char *end)
{
    const char *colon = NULL;
    for (const char *p = addr; p < end; p++) {
        if (*p == ':')
            colon = p;
    }
    return colon ? atoi(colon + 1) : -1;
}

// A search through a message trace for the nth (0: last) message received or sent whose
// first line starts with a given text.
struct trace_search {
    int want_received;
    const char *what;
    int nth;
    int count;
    const char *found, *found_end;
};

// Looks at one message of the trace.
static void trace_consider(trace_search *t, int received, const char *msg, const char *end)
{
    // The first-line prefix is compared case-sensitively.
    if (received != t->want_received || strncmp(msg, t->what, strlen(t->what)) != 0)
        return;
    t->count++;
    // nth 0 keeps replacing the pick, so the last match wins; nth 2 with three matches keeps the
    // second.
    if (t->nth == 0 || t->count == t->nth) {
        t->found = msg;
        t->found_end = end;
    }
}

// The count when no buffer is given, else the chosen message copied (its length), or -1
// when none matched.
static int trace_result(const trace_search *t, char *buf, int size)
{
    // Without a buffer the count is returned even when it is 0; with one, the copy is cut to size
    // - 1 and its length returned.
    if (!buf)
        return t->count;
    if (!t->found)
        return -1;
    copy_text(buf, size, t->found, (int)(t->found_end - t->found));
    return (int)strlen(buf);
}

// Walks the agent's SIP trace: blocks "ESC[36;1m#\n<transport> <src> -> <dst>\n<message>ESC[;m".
// Finds the nth (0: last) message received (want_received 1) or sent (0) whose first
// line starts with what; copies it and returns its length, or the count when buf is null.
static int ua_trace(int handle, int want_received, const char *what, int nth, char *buf,
                    int size)
{
    // The whole log is read again on every call, without the lock; dir is fixed once the agent has
    // started.
    ua_slot *ua = ua_get(handle);
    if (!ua || !what)
        return -1;
    char path[400];
    snprintf(path, sizeof path, "%s/log", ua->dir);
    char *log = file_load(path, NULL);
    if (!log)
        return -1;
    int server_port = ua->server_port;
    static const char start_mark[] = "\x1b[36;1m#\n";
    static const char end_mark[] = "\x1b[;m";
    trace_search t = {want_received, what, nth, 0, NULL, NULL};
    for (const char *p = strstr(log, start_mark); p; p = strstr(p, start_mark)) {
        p += sizeof start_mark - 1;
        const char *eol = strchr(p, '\n');
        const char *arrow = strstr(p, " -> ");
        // A malformed header line is skipped; the search resumes after its start mark.
        if (!eol || !arrow || arrow > eol)
            continue;
        // The source address starts after the first blank of the header line, after the transport
        // name.
        const char *src = strchr(p, ' ');
        if (!src || src > arrow)
            continue;
        int src_port = addr_port(src + 1, arrow);
        int dst_port = addr_port(arrow + 4, eol);
        const char *msg = eol + 1;
        const char *end = strstr(msg, end_mark);
        // A block without its end mark ends the walk; nothing after it is read.
        if (!end)
            break;
        // The search resumes after the message so its text is never rescanned for marks.
        p = end;
        // What reaches the agent's own port, or comes from its server, was received.
        trace_consider(&t, dst_port == ua->sip_port || src_port == server_port, msg, end);
    }
    int rc = trace_result(&t, buf, size);
    free(log);
    return rc;
}

int sip_ua_received(int ua, const char *what, int nth, char *buf, int size)
{
    if (!buf || size <= 0)
        return -1;
    return ua_trace(ua, 1, what, nth, buf, size);
}

int sip_ua_received_count(int ua, const char *what)
{
    int n = ua_trace(ua, 1, what, 0, NULL, 0);
    // Errors, such as an unreadable log, count as 0.
    return n < 0 ? 0 : n;
}

int sip_ua_sent(int ua, const char *what, int nth, char *buf, int size)
{
    if (!buf || size <= 0)
        return -1;
    return ua_trace(ua, 0, what, nth, buf, size);
}

const char *sip_ua_dump_text(int ua)
{
    // One buffer per thread, overwritten by that thread's next call.
    static thread_local char text[16384];
    sip_ua_dump(ua, text, sizeof text);
    return text;
}

// Writes the event summary under the lock, then as much of the end of the agent's log as still
// fits.
void sip_ua_dump(int handle, char *buf, int size)
{
    if (!buf || size <= 0)
        return;
    buf[0] = 0;
    ua_slot *ua = ua_get(handle);
    if (!ua)
        return;
    int n = 0;
    peers_lock();
    n += snprintf(buf, (size_t)size, "agent %s (%s, SIP port %d): %d events:", ua->name,
                  ua->user, ua->sip_port, ua->event_total);
    for (int i = 0; i < ua->event_count && n < size - 1; i++) {
        n += snprintf(buf + n, (size_t)(size - n), " %s(%s)", ua->events[i].type,
                      ua->events[i].param);
    }
    peers_unlock();
    // The summary filled the buffer, so no log text is added.
    if (n >= size - 1)
        return;
    n += snprintf(buf + n, (size_t)(size - n), "\nend of its log:\n");
    char path[400];
    snprintf(path, sizeof path, "%s/log", ua->dir);
    int len = 0;
    char *log = file_load(path, &len);
    if (!log || n >= size - 1) {
        free(log);
        return;
    }
    // Example: size 100 with 40 bytes used leaves room for the last 59 bytes of the log.
    int room = size - 1 - n;
    const char *tail = len > room ? log + len - room : log;
    copy_text(buf + n, size - n, tail, -1);
    free(log);
}

// ---- What went through kamailio

// Walks kamailio's dump: records "====================\ntag: rcv|snd\n...\n~~~~~~~~~~~~~~~~~~~~\n
// <message>||||||||||||||||||||". Returns as ua_trace.
static int server_trace(int want_received, const char *what, int nth, char *buf, int size)
{
    if (!what || !env_ready())
        return -1;
    char cmd[PEERS_CMD_MAX], path[400];
    // ls lists names in sorted order, and tail -n 1 keeps the last dump file.
    snprintf(cmd, sizeof cmd, "ls '%s'/kamailio-sipdump-*.data 2>/dev/null | tail -n 1",
             peers.env.dir);
    if (unix_cmd_run(cmd, 10000, path, sizeof path, NULL, 0) != 0 || !path[0])
        return -1;
    char *nl = strchr(path, '\n');
    if (nl)
        *nl = 0;
    char *dump = file_load(path, NULL);
    if (!dump)
        return -1;
    static const char rec_mark[] = "====================\n";
    static const char msg_mark[] = "~~~~~~~~~~~~~~~~~~~~\n";
    static const char end_mark[] = "||||||||||||||||||||";
    trace_search t = {want_received, what, nth, 0, NULL, NULL};
    for (const char *p = strstr(dump, rec_mark); p; p = strstr(p, rec_mark)) {
        p += sizeof rec_mark - 1;
        const char *msg = strstr(p, msg_mark);
        if (!msg)
            break;
        // Only a "tag: rcv" record counts as received; any other tag counts as sent.
        int received = strncmp(p, "tag: rcv", 8) == 0;
        msg += sizeof msg_mark - 1;
        const char *end = strstr(msg, end_mark);
        if (!end)
            break;
        p = end;
        trace_consider(&t, received, msg, end);
    }
    int rc = trace_result(&t, buf, size);
    free(dump);
    return rc;
}

int sip_server_message(int received, const char *what, int nth, char *buf, int size)
{
    if (!buf || size <= 0)
        return -1;
    return server_trace(received, what, nth, buf, size);
}

int sip_server_message_count(int received, const char *what)
{
    int n = server_trace(received, what, 0, NULL, 0);
    return n < 0 ? 0 : n;
}

int sip_ua_invite_answers(int ua, const char *status)
{
    static char message[8192];
    int found = 0;
    for (int n = 1; n <= sip_ua_received_count(ua, status); n++) {
        char cseq[64] = "";
        if (sip_ua_received(ua, status, n, message, sizeof message) > 0
            && sip_msg_header(message, "CSeq", cseq, sizeof cseq) > 0 && strstr(cseq, "INVITE"))
            found++;
    }
    return found;
}

// Counts 200 responses the server sent whose CSeq names REGISTER, whose To holds "sip:<user>@" and
// which carry a Contact header; a 200 without Contact is not counted.
int sip_server_registrations(const char *user)
{
    static char message[8192];
    char cseq[64], to[256], contact[256], aor[96];
    snprintf(aor, sizeof aor, "sip:%s@", user);
    int found = 0;
    int count = sip_server_message_count(0, "SIP/2.0 200");
    for (int n = 1; n <= count; n++)
        if (sip_server_message(0, "SIP/2.0 200", n, message, sizeof message) > 0
            && sip_msg_header(message, "CSeq", cseq, sizeof cseq) > 0 && strstr(cseq, "REGISTER")
            && sip_msg_header(message, "To", to, sizeof to) > 0 && strstr(to, aor)
            && sip_msg_header(message, "Contact", contact, sizeof contact) > 0)
            found++;
    return found;
}

// ---- Reading SIP messages

static int ci_prefix(const char *text, const char *prefix)
{
    // ASCII case-insensitive; a text shorter than the prefix fails at its NUL, and an empty prefix
    // always matches.
    for (; *prefix; text++, prefix++) {
        char a = *text, b = *prefix;
        if (a >= 'A' && a <= 'Z')
            a = (char)(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = (char)(b - 'A' + 'a');
        if (a != b)
            return 0;
    }
    return 1;
}

static const char *compact_name(const char *name)
{
    static const char *const forms[][2] = {
        {"via", "v"}, {"from", "f"}, {"to", "t"}, {"call-id", "i"}, {"contact", "m"},
        {"content-type", "c"}, {"content-length", "l"}, {"refer-to", "r"}, {"event", "o"},
        {"supported", "k"}, {"subject", "s"}, {"referred-by", "b"},
    };
    for (size_t i = 0; i < sizeof forms / sizeof forms[0]; i++) {
        // The lengths must agree, so "to" maps to "t" while "token" has no compact form; unknown
        // names give NULL.
        if (strlen(name) == strlen(forms[i][0]) && ci_prefix(name, forms[i][0]))
            return forms[i][1];
    }
    return NULL;
}

// Whether the header line starts with "name:" (blanks allowed before the colon).
static const char *header_match(const char *line, const char *name)
{
    size_t n = strlen(name);
    if (!ci_prefix(line, name))
        return NULL;
    const char *p = line + n;
    while (*p == ' ' || *p == '\t')
        p++;
    return *p == ':' ? p + 1 : NULL;
}

// Skips the start line and scans headers up to the blank line; the first line matching the full or
// compact name wins. The value loses its leading blanks and ends at CR or LF, so "CSeq: 1 INVITE"
// gives "1 INVITE" and returns 8, the full length even when out is cut.
int sip_msg_header(const char *msg, const char *name, char *out, int out_size)
{
    if (out && out_size > 0)
        out[0] = 0;
    if (!msg || !name)
        return -1;
    const char *compact = compact_name(name);
    const char *line = strchr(msg, '\n');
    while (line) {
        line++;
        if (*line == '\r' || *line == '\n' || !*line)
            break;
        const char *val = header_match(line, name);
        if (!val && compact)
            val = header_match(line, compact);
        if (val) {
            while (*val == ' ' || *val == '\t')
                val++;
            const char *end = val;
            while (*end && *end != '\r' && *end != '\n')
                end++;
            copy_text(out, out_size, val, (int)(end - val));
            return (int)(end - val);
        }
        line = strchr(line, '\n');
    }
    return -1;
}

const char *sip_msg_body(const char *msg)
{
    if (!msg)
        return "";
    // The body begins after the first CRLF CRLF, else after a bare LF LF, else it is empty.
    const char *p = strstr(msg, "\r\n\r\n");
    if (p)
        return p + 4;
    p = strstr(msg, "\n\n");
    return p ? p + 2 : "";
}

// The audio section of the body: from its m= line to the next m= line or the end.
static const char *sdp_audio(const char *msg, const char **end)
{
    // The first "m=audio " line that starts a line; its section ends at the start of the next m=
    // line.
    const char *body = sip_msg_body(msg);
    const char *m = NULL;
    for (const char *p = body; p && *p; p = strchr(p, '\n') ? strchr(p, '\n') + 1 : NULL) {
        if (strncmp(p, "m=audio ", 8) == 0) {
            m = p;
            break;
        }
    }
    if (!m)
        return NULL;
    // Searching from m + 1 keeps the current m= line from matching itself.
    const char *next = strstr(m + 1, "\nm=");
    *end = next ? next + 1 : m + strlen(m);
    return m;
}

static int line_copy(const char *from, char *out, int out_size)
{
    const char *e = from;
    while (*e && *e != '\r' && *e != '\n')
        e++;
    copy_text(out, out_size, from, (int)(e - from));
    // Returns the copied length, which is smaller than the line when out is too small.
    return (int)strlen(out);
}

// Example: "m=audio 4000 RTP/AVP 0 8 101" gives "0 8 101" and returns 7.
int sip_sdp_payloads(const char *msg, char *out, int out_size)
{
    if (out && out_size > 0)
        out[0] = 0;
    const char *end;
    const char *m = sdp_audio(msg, &end);
    if (!m)
        return -1;
    // "m=audio <port> <profile> <fmt> <fmt> ..."
    const char *p = strchr(m + 8, ' ');
    p = p ? strchr(p + 1, ' ') : NULL;
    if (!p)
        return -1;
    return line_copy(p + 1, out, out_size);
}

// Example: "m=audio 4000 RTP/SAVP 0" gives "RTP/SAVP"; a profile longer than 63 characters is cut.
int sip_sdp_profile(const char *msg, char *out, int out_size)
{
    if (out && out_size > 0)
        out[0] = 0;
    const char *end;
    const char *m = sdp_audio(msg, &end);
    if (!m)
        return -1;
    const char *p = strchr(m + 8, ' ');
    if (!p)
        return -1;
    char prof[64];
    line_copy(p + 1, prof, sizeof prof);
    char *sp = strchr(prof, ' ');
    if (sp)
        *sp = 0;
    copy_text(out, out_size, prof, -1);
    return (int)strlen(out);
}

static const char *sdp_find_direction(const char *from, const char *to)
{
    static const char *const dirs[] = {"sendrecv", "sendonly", "recvonly", "inactive"};
    for (const char *p = from; p && p < to; p = strchr(p, '\n') ? strchr(p, '\n') + 1 : NULL) {
        if (strncmp(p, "a=", 2) != 0)
            continue;
        for (int i = 0; i < 4; i++) {
            size_t n = strlen(dirs[i]);
            // The attribute must end right after its name, so "a=sendonly" matches but
            // "a=sendonlyx" does not.
            if (strncmp(p + 2, dirs[i], n) == 0 && (p[2 + n] == '\r' || p[2 + n] == '\n' || !p[2 + n]))
                return dirs[i];
        }
    }
    return NULL;
}

// Looks in the audio section first, then at session level before the first m= line, and falls back
// to "sendrecv"; returns the text's length.
int sip_sdp_direction(const char *msg, char *out, int out_size)
{
    if (out && out_size > 0)
        out[0] = 0;
    const char *end;
    const char *m = sdp_audio(msg, &end);
    if (!m)
        return -1;
    const char *dir = sdp_find_direction(m, end);
    if (!dir) {
        const char *body = sip_msg_body(msg);
        const char *first_m = strstr(body, "m=");
        dir = sdp_find_direction(body, first_m ? first_m : m);
    }
    copy_text(out, out_size, dir ? dir : "sendrecv", -1);
    return (int)strlen(out);
}

int sip_sdp_has_crypto(const char *msg)
{
    const char *end;
    const char *m = sdp_audio(msg, &end);
    if (!m)
        return 0;
    // The search may run past the audio section, so a match counts only when it lies before end.
    const char *c = strstr(m, "a=crypto:");
    return c && c < end;
}
