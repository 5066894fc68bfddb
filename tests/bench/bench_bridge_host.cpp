// Host program of the bridge benchmark (tools/bench-bridge.sh).
//   bench_bridge_host serve <port>            serves until its standard input ends
//   bench_bridge_host push <clients> <rounds> times crm_bridge_push_event to arrival at
//                                              that many WebSocket clients of this process
#include "crm_bridge/crm_bridge.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

// The same origin and token go to crm_bridge_start and into every client's upgrade request, so the
// two must match.
static const char bench_origin[] = "https://crm.example";
static const char bench_token[] = "0123456789abcdef0123456789abcdef";

// Microseconds from the performance counter; the frequency is read once, on the first call, and
// kept in the static.
static double bench_now_us(void)
{
    static LARGE_INTEGER freq;
    if (!freq.QuadPart) QueryPerformanceFrequency(&freq);
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return 1e6 * (double)c.QuadPart / (double)freq.QuadPart;
}

// sin_port stays 0, so bind takes a loopback port the system chooses. getsockname reads that port
// back, and the socket is closed before the bridge is started on it.
static int bench_free_port(void)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    bind(s, (sockaddr *)&addr, sizeof addr);
    getsockname(s, (sockaddr *)&addr, &len);
    closesocket(s);
    return ntohs(addr.sin_port);
}

// Prints "ready <port>" and flushes so that a reader on a pipe sees it at once. Lines from
// standard input are discarded, and end of input stops the bridge.
static int bench_serve(int port)
{
    if (crm_bridge_start(port, bench_origin, bench_token, NULL, NULL) != 0) {
        fprintf(stderr, "bench: the bridge could not start on port %d\n", port);
        return 1;
    }
    crm_bridge_set_registration("online");
    printf("ready %d\n", port);
    fflush(stdout);
    char line[64];
    while (fgets(line, sizeof line, stdin)) {
    }
    crm_bridge_stop();
    return 0;
}

// Opens a WebSocket client of the bridge; returns the socket once the 101 reply is read.
static SOCKET bench_ws_open(int port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((u_short)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (sockaddr *)&addr, sizeof addr) != 0) return INVALID_SOCKET;
    BOOL nodelay = TRUE;
    // TCP_NODELAY keeps Nagle's algorithm from holding back the small handshake write.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char *)&nodelay, sizeof nodelay);
    char req[512];
    int n = snprintf(req, sizeof req,
                     "GET /?token=%s HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Origin: %s\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
                     bench_token, bench_origin);
    send(s, req, n, 0);
    char head[1024];
    int got = 0;
    // Reads one byte at a time so that nothing past the blank line ending the reply is consumed;
    // the event frames that follow stay in the socket for bench_push. head is kept NUL-terminated
    // for strstr.
    while (got < (int)sizeof head - 1) {
        int r = recv(s, head + got, 1, 0);
        if (r <= 0) return INVALID_SOCKET;
        got += r;
        head[got] = 0;
        if (strstr(head, "\r\n\r\n")) break;
    }
    // Only a reply whose status line begins with HTTP/1.1 101 counts as an accepted upgrade.
    return strncmp(head, "HTTP/1.1 101", 12) == 0 ? s : INVALID_SOCKET;
}

// Picks the nearest rank on a sorted copy, at index p·(n−1) rounded half up. With 100 values, p =
// 0.99 gives 98.51 and so index 98, and p = 0.5 gives 50.
static double bench_percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    size_t i = (size_t)(p * (double)(v.size() - 1) + 0.5);
    return v[i];
}

static int bench_push(int clients, int rounds)
{
    int port = bench_free_port();
    if (crm_bridge_start(port, bench_origin, bench_token, NULL, NULL) != 0) return 1;
    std::vector<SOCKET> socks;
    for (int i = 0; i < clients; i++) {
        SOCKET s = bench_ws_open(port);
        if (s == INVALID_SOCKET) {
            fprintf(stderr, "bench: WebSocket client %d refused\n", i);
            return 1;
        }
        socks.push_back(s);
    }
    // Each client is listed with its 101, which bench_ws_open has read: all get the pushes.
    std::vector<double> first, last;
    char buf[8192];
    for (int r = 0; r < rounds; r++) {
        // pending marks the clients whose event has not yet arrived this round, and left counts
        // them.
        std::vector<int> pending(clients, 1);
        int left = clients;
        double t0 = bench_now_us();
        // t0 is taken before the push, so the times include the crm_bridge_push_event call itself.
        crm_bridge_push_event("ringing", "bench-ref", "+4930123456", "Bench Caller", "out", 0, 180, "ringing");
        double t_first = 0;
        while (left > 0) {
            fd_set set;
            FD_ZERO(&set);
            for (int i = 0; i < clients; i++)
                if (pending[i]) FD_SET(socks[i], &set);
            timeval tv = {2, 0};
            // Waits up to two seconds for any pending client; a timeout or an error ends the run
            // with 1. Winsock ignores select's first argument.
            if (select(0, &set, NULL, NULL, &tv) <= 0) {
                fprintf(stderr, "bench: an event did not arrive\n");
                return 1;
            }
            double t = bench_now_us();
            for (int i = 0; i < clients; i++)
                if (pending[i] && FD_ISSET(socks[i], &set)) {
                    // One readable recv per client per round is taken as the event's arrival, and
                    // its bytes are thrown away.
                    recv(socks[i], buf, sizeof buf, 0);
                    pending[i] = 0;
                    left--;
                    // Set by the first arrival of the round. All clients that are readable in the
                    // same select share the same time t.
                    if (t_first == 0) t_first = t - t0;
                }
            // Once the last pending client is served, t − t0 is the time until every client has
            // the event.
            if (left == 0) last.push_back(t - t0);
        }
        first.push_back(t_first);
    }
    printf("push-to-arrival, %d client(s), %d events: first client p50 %.0f us p99 %.0f us; all clients p50 %.0f us "
           "p99 %.0f us\n",
           clients, rounds, bench_percentile(first, 0.5), bench_percentile(first, 0.99), bench_percentile(last, 0.5),
           bench_percentile(last, 0.99));
    for (SOCKET s : socks) closesocket(s);
    crm_bridge_stop();
    return 0;
}

int main(int argc, char **argv)
{
    WSADATA wsa;
    // Winsock is started before either mode opens a socket.
    WSAStartup(MAKEWORD(2, 2), &wsa);
    if (argc == 3 && strcmp(argv[1], "serve") == 0) return bench_serve(atoi(argv[2]));
    if (argc == 4 && strcmp(argv[1], "push") == 0) return bench_push(atoi(argv[2]), atoi(argv[3]));
    // Any other argument count or mode prints the usage and exits with 2.
    fprintf(stderr, "usage: bench_bridge_host serve <port> | push <clients> <rounds>\n");
    return 2;
}
