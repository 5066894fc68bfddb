// HTTP requests of the bridge: length, request line, headers, query, origins, routes,
// bearer tokens and reply headers. Pure functions over bytes, also built for fuzzing.
#include "crm_bridge/bridge_http.h"

#include "crm_bridge/crm_bridge.h"

#include <stdio.h>
#include <string.h>

static int ascii_lower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

static int prefix_equal_nocase(const char *text, const char *prefix)
{
    for (; *prefix; text++, prefix++)
        if (ascii_lower((unsigned char)*text) != ascii_lower((unsigned char)*prefix))
            return 0;
    return 1;
}

// The value of header name within the first len bytes of data, as crm_bridge_header_get.
static void header_find(const char *data, int32_t len, const char *name, char *out, int32_t out_size)
{
    if (!out || out_size < 1)
        return;
    out[0] = 0;
    int32_t name_len = (int32_t)strlen(name);
    for (int32_t i = 0; i + 1 < len; i++) {
        if (data[i] != '\r' || data[i + 1] != '\n')
            continue;
        int32_t at = i + 2;
        if (at + name_len >= len || data[at + name_len] != ':')
            continue;
        int matched = 1;
        for (int32_t k = 0; k < name_len; k++)
            if (ascii_lower((unsigned char)data[at + k]) != ascii_lower((unsigned char)name[k])) {
                matched = 0;
                break;
            }
        if (!matched)
            continue;
        at += name_len + 1;
        while (at < len && data[at] == ' ')
            at++;
        int32_t n = 0;
        while (at < len && data[at] != '\r' && data[at] != 0 && n < out_size - 1)
            out[n++] = data[at++];
        out[n] = 0;
        return;
    }
}

// The length of the header block up to and with its empty line, or -1 when it has not ended.
static int32_t header_block_end(const char *data, int32_t len)
{
    for (int32_t i = 0; i + 3 < len; i++)
        if (data[i] == '\r' && data[i + 1] == '\n' && data[i + 2] == '\r' && data[i + 3] == '\n')
            return i + 4;
    return -1;
}

// The body length the header block of end bytes announces; a missing or unreadable length
// means no body, a huge one is bounded just above the buffer.
static int64_t content_length(const char *data, int32_t end)
{
    char value[24];
    header_find(data, end, "Content-Length", value, sizeof value);
    int64_t body = 0;
    for (const char *p = value; *p >= '0' && *p <= '9'; p++) {
        body = body * 10 + (*p - '0');
        if (body > CRM_REQUEST_MAX)
            break;
    }
    return body;
}

int32_t crm_bridge_request_length(const char *data, int32_t len)
{
    int32_t end = header_block_end(data, len);
    if (end < 0)
        return 0;
    int64_t need = end + content_length(data, end);
    return need > CRM_REQUEST_MAX ? CRM_REQUEST_MAX : (int32_t)need;
}

int32_t crm_bridge_command_body_whole(const char *data, int32_t len)
{
    if (!data || len < 0)
        return 0;
    int32_t end = header_block_end(data, len);
    if (end < 0)
        return 0;
    int32_t body = len - end;
    if (body > CRM_BODY_MAX || body < content_length(data, end))
        return 0;
    return memchr(data + end, 0, (size_t)body) ? 0 : 1;
}

void crm_bridge_header_get(const char *request, const char *name, char *out, int32_t out_size)
{
    if (!request) {
        if (out && out_size > 0)
            out[0] = 0;
        return;
    }
    header_find(request, (int32_t)strlen(request), name, out, out_size);
}

static int is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0;
}

void crm_bridge_request_parse(const char *text, crm_request *request)
{
    memset(request, 0, sizeof *request);
    request->upgrade = (strstr(text, "Upgrade: websocket") || strstr(text, "Upgrade: WebSocket")) ? 1 : 0;

    const char *p = text;
    size_t n = 0;
    while (!is_blank(p[n]))
        n++;
    if (n < sizeof request->method)
        memcpy(request->method, p, n);
    p += n;
    while (*p == ' ' || *p == '\t')
        p++;
    n = 0;
    while (!is_blank(p[n]))
        n++;
    if (n > sizeof request->target - 1)
        n = sizeof request->target - 1;
    memcpy(request->target, p, n);
    memcpy(request->path, request->target, strcspn(request->target, "?"));

    char origin[CRM_ORIGIN_MAX + 2];
    crm_bridge_header_get(text, "Origin", origin, sizeof origin);
    if (strlen(origin) <= CRM_ORIGIN_MAX)
        memcpy(request->origin, origin, strlen(origin) + 1);
    crm_bridge_header_get(text, "Authorization", request->authorization, sizeof request->authorization);

    const char *blank_line = strstr(text, "\r\n\r\n");
    if (blank_line)
        snprintf(request->body, sizeof request->body, "%s", blank_line + 4);
}

int32_t crm_bridge_query_get(const char *target, const char *name, char *out, int32_t out_size)
{
    if (out && out_size > 0)
        out[0] = 0;
    const char *query = target ? strchr(target, '?') : 0;
    if (!query)
        return 0;
    char key[32];
    snprintf(key, sizeof key, "%s=", name);
    const char *at = strstr(query + 1, key);
    if (!at)
        return 0;
    at += strlen(key);
    int32_t n = 0;
    while (at[n] && at[n] != '&' && at[n] != ' ' && at[n] != '\r' && n < out_size - 1) {
        out[n] = at[n];
        n++;
    }
    out[n] = 0;
    return 1;
}

int32_t crm_bridge_query_after(const char *target)
{
    char value[32];
    if (!crm_bridge_query_get(target, "after", value, sizeof value))
        return 0;
    const char *p = value;
    int negative = 0;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (*p - '0');
        if (v > 2147483648LL)
            v = 2147483648LL;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        v = 2147483647LL;
    return (int32_t)v;
}

void crm_bridge_upgrade_token(const char *request, char *out, int32_t out_size)
{
    if (!out || out_size < 1)
        return;
    out[0] = 0;
    const char *at = strstr(request, "token=");
    const char *line_end = strstr(request, "\r\n");
    if (!at || (line_end && at > line_end))
        return;
    at += 6;
    int32_t n = 0;
    while (at[n] && at[n] != '&' && at[n] != ' ' && at[n] != '\r') {
        if (n == out_size - 1) {
            out[0] = 0;
            return;
        }
        out[n] = at[n];
        n++;
    }
    out[n] = 0;
}

const char *crm_bridge_bearer_token(const char *authorization)
{
    if (!authorization || !prefix_equal_nocase(authorization, "Bearer "))
        return 0;
    return authorization + 7;
}

// 1 when given equals the non-empty secret; every byte up to max + 1 is compared, so the
// time does not tell a caller how much of a guess was right.
static int32_t secret_equal(const char *given, const char *secret, size_t max)
{
    size_t secret_len = strnlen(secret, max + 1);
    size_t given_len = strnlen(given, max + 1);
    unsigned diff = (given_len != secret_len) ? 1u : 0u;
    for (size_t i = 0; i < max + 1; i++) {
        unsigned char a = i < secret_len ? (unsigned char)secret[i] : 0;
        unsigned char g = i < given_len ? (unsigned char)given[i] : 0;
        diff |= (unsigned)(a ^ g);
    }
    return (diff == 0 && secret_len > 0) ? 1 : 0;
}

int32_t crm_bridge_token_equal(const char *given, const char *active)
{
    return secret_equal(given, active, CRM_TOKEN_MAX);
}

int32_t crm_bridge_pair_reply_live(const crm_pairing *pairing, uint64_t now, uint64_t reply_ms)
{
    return pairing->reply_token[0] && now >= pairing->reply_since && now - pairing->reply_since < reply_ms;
}

int32_t crm_bridge_pair_reply_over(const crm_pairing *pairing, uint64_t now, uint64_t reply_ms)
{
    return pairing->reply_token[0] && now >= pairing->reply_since && now - pairing->reply_since >= reply_ms;
}

crm_pair_answer crm_bridge_pair_answer(const crm_pairing *pairing, const char *code, const char *origin,
                                       uint64_t now, uint64_t reply_ms)
{
    // The code is the page's only secret before it holds a token: both checks run whatever
    // the other found, so the time taken does not tell a guess that was right.
    int32_t code_right = secret_equal(code, pairing->code, CRM_PAIR_CODE_MAX);
    int32_t origin_right = strcmp(origin, pairing->origin) == 0;
    if (!(code_right & origin_right))
        return CRM_PAIR_ANSWER_PENDING;
    if (pairing->state == PAIRING_PAIRED && crm_bridge_pair_reply_live(pairing, now, reply_ms))
        return CRM_PAIR_ANSWER_PAIRED;
    if (pairing->state == PAIRING_DENIED)
        return CRM_PAIR_ANSWER_DENIED;
    return CRM_PAIR_ANSWER_PENDING;
}

// Stores one origin piece [start, end) of the list text, trimmed, if it is acceptable.
static void origins_add(crm_origin_list *list, const char *start, const char *end)
{
    while (start < end && *start == ' ')
        start++;
    while (end > start && end[-1] == ' ')
        end--;
    size_t len = (size_t)(end - start);
    if (len == 0 || list->count >= CRM_ORIGINS_MAX || len > CRM_ORIGIN_MAX)
        return;
    if (len == 4 && memcmp(start, "null", 4) == 0)
        return;
    memcpy(list->items[list->count], start, len);
    list->items[list->count][len] = 0;
    list->count++;
}

void crm_bridge_origins_parse(const char *text, crm_origin_list *list)
{
    memset(list, 0, sizeof *list);
    if (!text)
        return;
    size_t len = strnlen(text, CRM_ORIGINS_TEXT_MAX + 1);
    // A piece cut by the length bound is not an origin of the list: drop it.
    int cut = len > CRM_ORIGINS_TEXT_MAX;
    if (cut)
        len = CRM_ORIGINS_TEXT_MAX;
    const char *start = text;
    for (size_t i = 0; i < len; i++) {
        char c = text[i];
        if (c == ',' || c == '\r' || c == '\n') {
            origins_add(list, start, text + i);
            start = text + i + 1;
        }
    }
    char next = cut ? text[len] : 0;
    if (!cut || next == ',' || next == '\r' || next == '\n')
        origins_add(list, start, text + len);
}

int32_t crm_bridge_origin_allowed(const crm_origin_list *list, const char *origin)
{
    if (!origin || !origin[0])
        return 0;
    for (int32_t i = 0; i < list->count; i++)
        if (strcmp(list->items[i], origin) == 0)
            return 1;
    return 0;
}

crm_route crm_bridge_route(const crm_request *request, const crm_origin_list *origins)
{
    if (request->upgrade)
        return CRM_ROUTE_UPGRADE;
    if (strcmp(request->method, "OPTIONS") == 0)
        return CRM_ROUTE_PREFLIGHT;
    if (!crm_bridge_origin_allowed(origins, request->origin))
        return CRM_ROUTE_FORBIDDEN;
    int get = strcmp(request->method, "GET") == 0;
    int post = strcmp(request->method, "POST") == 0;
    if (post && strcmp(request->path, "/pair") == 0)
        return CRM_ROUTE_PAIR_POST;
    if (get && strcmp(request->path, "/pair") == 0)
        return CRM_ROUTE_PAIR_GET;
    if (get && strcmp(request->path, "/status") == 0)
        return CRM_ROUTE_STATUS;
    if (get && strcmp(request->path, "/events") == 0)
        return CRM_ROUTE_EVENTS;
    if (post && strcmp(request->path, "/command") == 0)
        return CRM_ROUTE_COMMAND;
    return CRM_ROUTE_NOT_FOUND;
}

int32_t crm_bridge_reply_header(int32_t status, const char *origin, int32_t body_len,
                                char *out, int32_t out_size, int32_t no_store)
{
    const char *reason = "Bad Request";
    if (status == 200)
        reason = "OK";
    else if (status == 401)
        reason = "Unauthorized";
    else if (status == 403)
        reason = "Forbidden";
    else if (status == 404)
        reason = "Not Found";
    char allow_origin[CRM_ORIGIN_MAX + 40] = "";
    if (origin && origin[0])
        snprintf(allow_origin, sizeof allow_origin, "Access-Control-Allow-Origin: %s\r\n", origin);
    int len = snprintf(out, out_size,
                       "HTTP/1.1 %d %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                       "%sAccess-Control-Allow-Private-Network: true\r\n"
                       "Access-Control-Allow-Headers: Authorization, Content-Type\r\n"
                       "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n%sConnection: close\r\n\r\n",
                       (int)status, reason, (int)body_len, allow_origin, no_store ? "Cache-Control: no-store\r\n" : "");
    if (len < 0)
        len = 0;
    return len < out_size ? len : out_size - 1;
}
