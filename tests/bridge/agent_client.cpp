// Connection to the bridge tests' client agent: one loopback TCP connection, one text line
// per request and per reply.
#include "bridge/agent_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>

static SOCKET agent_sock = INVALID_SOCKET;
static std::string agent_pending;

static const char b64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string agent_base64(const std::string &bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = (unsigned char)bytes[i] << 16;
        if (i + 1 < bytes.size()) v |= (unsigned char)bytes[i + 1] << 8;
        if (i + 2 < bytes.size()) v |= (unsigned char)bytes[i + 2];
        out += b64_alphabet[(v >> 18) & 63];
        out += b64_alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? b64_alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? b64_alphabet[v & 63] : '=';
    }
    return out;
}

std::string agent_unbase64(const std::string &text)
{
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (char c : text) {
        const char *at = strchr(b64_alphabet, c);
        if (!c || !at) continue;
        v = (v << 6) | (unsigned)(at - b64_alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += (char)((v >> bits) & 255);
        }
    }
    return out;
}

std::string agent_reply::text(const std::string &key) const
{
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}

std::string agent_reply::bytes(const std::string &key) const
{
    return agent_unbase64(text(key));
}

int agent_reply::number(const std::string &key) const
{
    return atoi(text(key).c_str());
}

static bool agent_open()
{
    if (agent_sock != INVALID_SOCKET) return true;
    const char *port = getenv("NUV_AGENT_PORT");
    if (!port) return false;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((u_short)atoi(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (sockaddr *)&addr, sizeof addr) != 0) {
        closesocket(s);
        return false;
    }
    agent_sock = s;
    return true;
}

bool agent_send(const std::string &line)
{
    if (!agent_open()) return false;
    std::string data = line + "\n";
    size_t off = 0;
    while (off < data.size()) {
        int n = send(agent_sock, data.data() + off, (int)(data.size() - off), 0);
        if (n <= 0) return false;
        off += n;
    }
    return true;
}

static agent_reply agent_reply_parse(const std::string &line)
{
    agent_reply r;
    size_t pos = line.find(' ');
    r.ok = line.substr(0, pos) == "ok";
    while (pos != std::string::npos) {
        size_t next = line.find(' ', pos + 1);
        std::string word = line.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
        size_t eq = word.find('=');
        if (eq != std::string::npos) r.fields[word.substr(0, eq)] = word.substr(eq + 1);
        pos = next;
    }
    return r;
}

bool agent_poll(agent_reply *reply, int wait_ms)
{
    DWORD end = GetTickCount() + (DWORD)wait_ms;
    for (;;) {
        size_t nl = agent_pending.find('\n');
        if (nl != std::string::npos) {
            *reply = agent_reply_parse(agent_pending.substr(0, nl));
            agent_pending.erase(0, nl + 1);
            return true;
        }
        long left = (long)(end - GetTickCount());
        if (left < 0) return false;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(agent_sock, &set);
        timeval tv = {left / 1000, (left % 1000) * 1000};
        if (select(0, &set, NULL, NULL, &tv) <= 0) return false;
        char buf[65536];
        int n = recv(agent_sock, buf, sizeof buf, 0);
        if (n <= 0) return false;
        agent_pending.append(buf, n);
    }
}

agent_reply agent_call(const std::string &line)
{
    agent_reply r;
    if (!agent_send(line)) return r;
    agent_poll(&r, 120000);
    return r;
}

static std::string lower(std::string s)
{
    for (auto &c : s) c = (char)tolower((unsigned char)c);
    return s;
}

bool http_reply::has_header(const std::string &name) const
{
    return lower(head).find("\r\n" + lower(name) + ":") != std::string::npos;
}

std::string http_reply::header(const std::string &name) const
{
    size_t at = lower(head).find("\r\n" + lower(name) + ":");
    if (at == std::string::npos) return "";
    at += name.size() + 3;
    while (at < head.size() && head[at] == ' ') at++;
    return head.substr(at, head.find("\r\n", at) - at);
}

http_reply http_parse(const std::string &raw)
{
    http_reply r;
    size_t end = raw.find("\r\n\r\n");
    if (raw.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) return r;
    r.status = atoi(raw.c_str() + 9);
    r.head = raw.substr(0, end + 2);
    r.body = raw.substr(end + 4);
    return r;
}

std::string http_loopback_request(int port, const std::string &request, int read_ms)
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const DWORD timeout = (DWORD)read_ms;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char *)&timeout, sizeof timeout);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons((u_short)port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(s, (sockaddr *)&to, sizeof to) == 0
        && send(s, request.data(), (int)request.size(), 0) == (int)request.size()) {
        // A peer that keeps the connection open marks the reply's end only by its length.
        char chunk[2048];
        int got;
        while ((got = recv(s, chunk, sizeof chunk, 0)) > 0) {
            reply.append(chunk, got);
            const http_reply parsed = http_parse(reply);
            const size_t length = (size_t)atoi(parsed.header("Content-Length").c_str());
            if (parsed.status && parsed.body.size() >= length)
                break;
        }
    }
    closesocket(s);
    WSACleanup();
    return reply;
}

int test_free_port()
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    int port = 0;
    if (bind(s, (sockaddr *)&addr, sizeof addr) == 0 && getsockname(s, (sockaddr *)&addr, &len) == 0)
        port = ntohs(addr.sin_port);
    closesocket(s);
    WSACleanup();
    return port;
}
