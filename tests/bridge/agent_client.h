// The Windows side of the bridge tests' outside peers: talks to tests/bridge/agent.js (found
// through NUV_AGENT_PORT), which acts as curl, raw TCP, WebSocket and browser clients.
#pragma once

#include <map>
#include <string>

struct agent_reply {
    bool ok = false;
    std::map<std::string, std::string> fields;

    std::string text(const std::string &key) const;
    std::string bytes(const std::string &key) const;   // a base64 field, decoded
    int number(const std::string &key) const;
};

// An HTTP reply as the peer received it.
struct http_reply {
    int status = 0;                 // 0 when nothing (or no status line) came back
    std::string head;
    std::string body;
    std::string header(const std::string &name) const;   // "" when absent
    bool has_header(const std::string &name) const;
};

std::string agent_base64(const std::string &bytes);
std::string agent_unbase64(const std::string &text);

// Sends one request line and waits for its reply (ok false when the agent is unreachable).
agent_reply agent_call(const std::string &line);

// For tests that act while the agent works: send, then poll for the reply.
bool agent_send(const std::string &line);
bool agent_poll(agent_reply *reply, int wait_ms);

http_reply http_parse(const std::string &raw);

// One request sent to 127.0.0.1:port over a connection of its own. Returns the reply as read
// until it is whole (its header block and Content-Length bytes, no body without that header),
// the peer closes, or read_ms pass without a byte; "" when nothing answered.
std::string http_loopback_request(int port, const std::string &request, int read_ms);

// A loopback TCP port that was free a moment ago.
int test_free_port();
