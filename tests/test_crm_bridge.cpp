// The bridge serving real peers from outside the Wine process: curl, raw TCP requests
// (hostile ones too) and WebSocket clients from tests/bridge/agent.js, with recording sinks
// and the application's direct calls for pairing, registration and events.

#include "crm_bridge/crm_bridge.h"

#include "bridge/agent_client.h"
#include "support/wait_for.h"
#include "support/ws_client_frame.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const char kOrigin[] = "https://crm.example";
const char kDevOrigin[] = "http://127.0.0.1:3000";
// The start's list of allowed origins, comma separated with a space. Both origins above must be
// matched through it.
const char kOrigins[] = "https://crm.example, http://127.0.0.1:3000";
// 32 characters long, the same length the tests expect of pairing tokens.
const char kToken[] = "0123456789abcdef0123456789abcdef";
// The 32 characters pairing codes are checked against: capitals and digits without I, O, 0 and 1.
const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// What the sinks saw, filled on the bridge thread.
struct recorder {
    // Guards every member below against the bridge thread and the test thread together. Created
    // once per suite in SetUpTestSuite.
    CRITICAL_SECTION lock;
    std::vector<crm_command> commands;
    std::vector<std::string> pair_codes, pair_origins;
    // What record_pair answers the bridge: 0 leaves the code pending, 1 makes the bridge pair at
    // once (see PairSinkThatPairsAtOnce).
    int32_t pair_answer = 0;
    HANDLE block = NULL;     // when set, the command sink waits for it
    // Signalled by the command sink once it is about to wait on block, so the test knows a command
    // is inside the sink.
    HANDLE entered = NULL;
} rec;

// Copies the command and reads block under the lock, but waits outside it. This way commands() on
// the test thread is not held up while the sink is blocked.
void record_command(const crm_command *command)
{
    EnterCriticalSection(&rec.lock);
    rec.commands.push_back(*command);
    HANDLE block = rec.block;
    LeaveCriticalSection(&rec.lock);
    if (block) {
        SetEvent(rec.entered);
        // The test releases it once its stop has waited; the limit only ends a test that
        // never does.
        WaitForSingleObject(block, STEP_LIMIT_MS);
    }
}

// Records the code and origin the bridge offers and answers with pair_answer, all read under the
// lock.
int32_t record_pair(const char *code, const char *origin)
{
    EnterCriticalSection(&rec.lock);
    rec.pair_codes.push_back(code);
    rec.pair_origins.push_back(origin);
    int32_t answer = rec.pair_answer;
    LeaveCriticalSection(&rec.lock);
    return answer;
}

// Returns a copy taken under the lock, so the caller reads a snapshot while the bridge thread may
// still append.
std::vector<crm_command> commands()
{
    EnterCriticalSection(&rec.lock);
    std::vector<crm_command> copy = rec.commands;
    LeaveCriticalSection(&rec.lock);
    return copy;
}

// Waits until the command sink has seen count commands.
bool wait_commands(size_t count)
{
    return wait_for(STEP_LIMIT_MS, [&] { return commands().size() >= count; });
}

// The commands seen once the last one expected has come. The bridge handles one page's
// frames in order, and each request before it answers, so a command that should not have
// run would be among them by then.
std::vector<crm_command> commands_through(size_t count)
{
    EXPECT_TRUE(wait_commands(count)) << "the last command expected never came";
    return commands();
}

// Called from each test's SetUp. It leaves block and entered alone, since the one test that sets
// them clears them itself.
void recorder_clear()
{
    EnterCriticalSection(&rec.lock);
    rec.commands.clear();
    rec.pair_codes.clear();
    rec.pair_origins.clear();
    rec.pair_answer = 0;
    LeaveCriticalSection(&rec.lock);
}

// Returns n copies of s; an n of zero or less gives an empty string.
std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

std::string bearer(const std::string &token = kToken)
{
    return "Bearer " + token;
}

// curl's --max-time: only ends a request the bridge never answers.
std::string curl_limit()
{
    // STEP_LIMIT_MS in whole seconds, rounded down.
    return std::to_string(STEP_LIMIT_MS / 1000);
}

// One request through curl. A null origin or authorization sends no such header.
http_reply curl_request(int port, const std::string &method, const std::string &target, const char *origin,
                        const std::string *authorization, const std::string &body = "")
{
    // -i keeps the reply's head for http_parse. The empty "Expect:" header keeps curl from asking
    // for 100-continue before sending a body.
    std::vector<std::string> args = {"-s", "-i", "--max-time", curl_limit(), "-X", method, "-H", "Expect:"};
    if (origin) args.insert(args.end(), {"-H", std::string("Origin: ") + origin});
    if (authorization) args.insert(args.end(), {"-H", "Authorization: " + *authorization});
    if (!body.empty()) args.insert(args.end(), {"-H", "Content-Type: application/json", "--data-binary", body});
    args.push_back("http://127.0.0.1:" + std::to_string(port) + target);
    std::string joined;
    // Arguments are joined with newlines and sent in base64, so spaces and quotes in them pass
    // through the agent's one-line protocol intact.
    for (size_t i = 0; i < args.size(); i++) joined += (i ? "\n" : "") + args[i];
    agent_reply r = agent_call("curl args=" + agent_base64(joined));
    EXPECT_TRUE(r.ok) << r.bytes("msg");
    // code is curl's exit code. Any non-zero one, a time-out at --max-time among them, fails the
    // test.
    EXPECT_EQ(r.number("code"), 0) << r.bytes("err");
    return http_parse(r.bytes("out"));
}

// Defaults to the listed origin and the start's token. Passing "" still sends an Authorization
// header, with an empty value, as the pairing polls do.
http_reply get(int port, const std::string &target, const char *origin = kOrigin, const std::string &auth = bearer())
{
    return curl_request(port, "GET", target, origin, &auth);
}

// closed: the connection ended within the peer's wait. reset: it ended by a reset from the bridge.
// ms: the time from sending to the end.
struct raw_result {
    http_reply reply;
    std::string data;
    bool closed = false;
    bool reset = false;
    int ms = 0;
};

// Raw bytes to the bridge; split > 0 sends them in two parts delay_ms apart. The peer waits
// up to the step limit for the bridge to end the connection (which it does at the latest at
// the request's deadline, 500 ms unless a case sets it).
raw_result raw_request(int port, const std::string &bytes, int split = 0, int delay_ms = 0, bool half_close = false)
{
    int wait_ms = STEP_LIMIT_MS;
    std::string line = "raw port=" + std::to_string(port) + " data=" + agent_base64(bytes) + " wait=" + std::to_string(wait_ms);
    if (split) line += " split=" + std::to_string(split) + " delay=" + std::to_string(delay_ms);
    if (half_close) line += " halfclose=1";
    agent_reply r = agent_call(line);
    EXPECT_TRUE(r.ok) << r.bytes("msg");
    raw_result out;
    out.data = r.bytes("data");
    out.reply = http_parse(out.data);
    out.closed = r.number("closed") != 0;
    out.reset = r.number("reset") != 0;
    out.ms = r.number("ms");
    return out;
}

const char kSampleKey[] = "dGhlIHNhbXBsZSBub25jZQ==";
const char kSampleAccept[] = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

// Builds an upgrade request by hand, so a case can leave out the origin, authorization or key.
// extra goes in just before the blank line that ends the head.
std::string ws_request(const std::string &target, const char *origin, const char *authorization,
                       const char *key = kSampleKey, const std::string &extra = "")
{
    std::string r = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    if (origin) r += std::string("Origin: ") + origin + "\r\n";
    if (authorization) r += std::string("Authorization: ") + authorization + "\r\n";
    if (key) r += std::string("Sec-WebSocket-Key: ") + key + "\r\n";
    return r + "Sec-WebSocket-Version: 13\r\n" + extra + "\r\n";
}

// Opens a WebSocket peer named id; returns the bridge's answer to the upgrade.
http_reply ws_open(const std::string &id, int port, const std::string &request)
{
    agent_reply r = agent_call("wsopen id=" + id + " port=" + std::to_string(port) + " wait=" +
                               std::to_string(STEP_LIMIT_MS) + " data=" + agent_base64(request));
    EXPECT_TRUE(r.ok) << r.bytes("msg");
    std::string head = r.bytes("head");
    http_reply reply;
    // The status is read only when the head starts with the 9 characters "HTTP/1.1 ". Anything
    // else, including no head at all, gives 0.
    reply.status = head.compare(0, 9, "HTTP/1.1 ") == 0 ? atoi(head.c_str() + 9) : 0;
    reply.head = head;
    return reply;
}

http_reply ws_open_ok(const std::string &id, int port)
{
    std::string auth = bearer();
    return ws_open(id, port, ws_request("/", kOrigin, auth.c_str()));
}

// op stays -1 when the wait ended with a close or a time-out rather than a frame.
struct ws_in {
    int op = -1;
    std::string data;
    bool closed = false;
    bool timeout = false;
};

// The next frame from the bridge; waits up to the step limit for it.
ws_in ws_recv(const std::string &id)
{
    agent_reply r = agent_call("wsrecv id=" + id + " wait=" + std::to_string(STEP_LIMIT_MS));
    ws_in in;
    in.closed = r.number("closed") != 0;
    in.timeout = r.number("timeout") != 0;
    if (!in.closed && !in.timeout) {
        in.op = r.number("op");
        in.data = r.bytes("data");
    }
    return in;
}

void ws_send(const std::string &id, const std::string &bytes)
{
    agent_call("wssend id=" + id + " data=" + agent_base64(bytes));
}

// True when the bridge ended the connection; waits up to the step limit for it.
bool ws_closed(const std::string &id)
{
    return agent_call("wsclosed id=" + id + " wait=" + std::to_string(STEP_LIMIT_MS)).number("closed") != 0;
}

// True when the client is still listed and served: a ping is answered with its pong as the
// next frame, so nothing was sent to it before (a reply to a command, a close).
bool ws_pong_next(const std::string &id)
{
    // Opcode 9 is a WebSocket ping, and the bridge must echo its payload in a pong, opcode 10.
    ws_send(id, ws_client_frame(9, "listed?"));
    ws_in in = ws_recv(id);
    return in.op == 10 && in.data == "listed?";
}

void ws_drop(const std::string &id)
{
    agent_call("wsdestroy id=" + id);
}

std::string event_ref(const ws_in &in)
{
    // The 11 skipped characters are the length of the searched text "crm_ref":". The value runs to
    // the next quote, so escaped quotes are not handled.
    size_t at = in.data.find("\"crm_ref\":\"");
    if (at == std::string::npos) return "";
    at += 11;
    return in.data.substr(at, in.data.find('"', at) - at);
}

int json_int(const std::string &json, const std::string &key)
{
    size_t at = json.find("\"" + key + "\":");
    // key.size() + 3 steps over the key's two quotes and the colon. -1 marks an absent key, so
    // only non-negative values can be told apart from absence.
    return at == std::string::npos ? -1 : atoi(json.c_str() + at + key.size() + 3);
}

std::string json_str(const std::string &json, const std::string &key)
{
    size_t at = json.find("\"" + key + "\":\"");
    if (at == std::string::npos) return "";
    // key.size() + 4 steps over "key":" and the value runs to the next quote. Returns "" when the
    // key is absent or holds no string.
    at += key.size() + 4;
    return json.substr(at, json.find('"', at) - at);
}

double now_ms()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return 1000.0 * (double)c.QuadPart / (double)f.QuadPart;
}

// Each test gets a free port and a bridge started on it with both origins, kToken and the
// recording sinks. TearDown stops it.
class Bridge : public ::testing::Test {
protected:
    int port = 0;

    static void SetUpTestSuite() { InitializeCriticalSection(&rec.lock); }

    void SetUp() override
    {
        recorder_clear();
        // 0 restores the default request deadline, 500 ms per raw_request's comment, after any
        // test that changed it. The pairing reply time is reset to 0 the same way.
        crm_bridge_request_time_set(0);
        crm_bridge_pairing_reply_time_set(0);
        port = test_free_port();
        ASSERT_GT(port, 0);
        ASSERT_EQ(crm_bridge_start(port, kOrigins, kToken, record_command, record_pair), 0);
    }
    void TearDown() override { crm_bridge_stop(); }
};

// Runs first in the process: before any POST /pair no code is pending, so an approval
// applies at once and its token becomes the active one.
TEST_F(Bridge, ApproveBeforeAnyPairingRequestPairsAtOnce)
{
    char token[80];
    // A code never requested is still approved, and a fresh 32-character token comes back.
    ASSERT_EQ(crm_bridge_pairing_approve("ABCDEF", token, sizeof token), 0);
    EXPECT_EQ(strlen(token), 32u);
    EXPECT_EQ(get(port, "/status", kOrigin, bearer(token)).status, 200);
    EXPECT_EQ(get(port, "/status").status, 401) << "the start's token was replaced";
}

TEST_F(Bridge, RoutesTable)
{
    crm_bridge_set_registration("online");
    std::string status_body = "{\"ok\":true,\"port\":" + std::to_string(port) + ",\"registration\":\"online\"}";
    // lower tests the header name and scheme in lower case. upper tests the token in capitals,
    // which must fail: only the token is compared by case.
    std::string good = bearer(), lower = "bearer " + std::string(kToken), upper = "Bearer 0123456789ABCDEF0123456789ABCDEF";
    std::string wrong = bearer("nope"), empty = "Bearer ";
    struct row {
        const char *method;
        const char *target;
        const char *origin;
        const std::string *auth;
        std::string body;
        int status;
        std::string reply;
        const char *allow_origin;   // "" when the header must be absent
        const char *why;
    } rows[] = {
        {"OPTIONS", "/command", kOrigin, nullptr, "", 200, "", kOrigin, "preflight"},
        {"OPTIONS", "/command", "https://other.example", nullptr, "", 200, "", "", "preflight of an unlisted origin"},
        {"OPTIONS", "/command", nullptr, nullptr, "", 200, "", "", "preflight without origin"},
        {"GET", "/status", nullptr, &good, "", 403, "{\"error\":\"origin\"}", "", "no origin, even with the token"},
        {"GET", "/status", "https://other.example", &good, "", 403, "{\"error\":\"origin\"}", "", "unlisted origin"},
        {"GET", "/status", "null", &good, "", 403, "{\"error\":\"origin\"}", "", "sandboxed frame"},
        {"GET", "/status", kOrigin, nullptr, "", 401, "{\"error\":\"token\"}", kOrigin, "no token"},
        {"GET", "/status", kOrigin, &wrong, "", 401, "{\"error\":\"token\"}", kOrigin, "wrong token"},
        {"GET", "/status", kOrigin, &empty, "", 401, "{\"error\":\"token\"}", kOrigin, "empty token"},
        {"GET", "/status", kOrigin, &upper, "", 401, "{\"error\":\"token\"}", kOrigin, "token in another case"},
        {"GET", "/status", kOrigin, &lower, "", 200, status_body, kOrigin, "header and scheme in lower case"},
        {"GET", "/status", kDevOrigin, &good, "", 200, status_body, kDevOrigin, "second origin"},
        {"GET", "/nothing", kOrigin, &good, "", 404, "{\"error\":\"not found\"}", kOrigin, "unknown path"},
        {"GET", "/nothing", kOrigin, &wrong, "", 401, "{\"error\":\"token\"}", kOrigin, "unknown path, wrong token"},
        {"get", "/status", kOrigin, &good, "", 404, "{\"error\":\"not found\"}", kOrigin, "method in lower case"},
        {"GET", "/status/", kOrigin, &good, "", 404, "{\"error\":\"not found\"}", kOrigin, "trailing slash"},
        {"POST", "/command", kOrigin, &good, "{\"cmd\":\"mute\",\"on\":true}", 200, "{\"ok\":true}", kOrigin, "command"},
        {"POST", "/command", kOrigin, &good, "{\"number\":\"1\"}", 200, "{\"ok\":false,\"error\":\"missing cmd\"}",
         kOrigin, "command without cmd"},
        {"POST", "/command", kOrigin, &wrong, "{\"cmd\":\"dial\"}", 401, "{\"error\":\"token\"}", kOrigin,
         "command with a wrong token"},
    };
    // Every reply, refusals included, must carry a Content-Length equal to its body,
    // Allow-Private-Network, Allow-Headers and Connection: close. Allow-Origin appears only for a
    // listed origin: 401 and 404 replies carry it, 403 replies and unlisted preflights do not.
    for (const row &r : rows) {
        http_reply reply = curl_request(port, r.method, r.target, r.origin, r.auth, r.body);
        // The rows fix the order of checks: origin before token ("no origin, even with the token"
        // gets 403), and token before path ("unknown path, wrong token" gets 401).
        EXPECT_EQ(reply.status, r.status) << r.why;
        EXPECT_EQ(reply.body, r.reply) << r.why;
        EXPECT_EQ(reply.header("Content-Length"), std::to_string(r.reply.size())) << r.why;
        EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), r.allow_origin) << r.why;
        EXPECT_EQ(reply.has_header("Access-Control-Allow-Origin"), r.allow_origin[0] != 0) << r.why;
        EXPECT_EQ(reply.header("Access-Control-Allow-Private-Network"), "true") << r.why;
        EXPECT_EQ(reply.header("Access-Control-Allow-Headers"), "Authorization, Content-Type") << r.why;
        EXPECT_EQ(reply.header("Connection"), "close") << r.why;
    }
    std::vector<crm_command> seen = commands();
    ASSERT_EQ(seen.size(), 1u) << "only the accepted command reaches the sink";
    EXPECT_STREQ(seen[0].cmd, "mute");
    EXPECT_EQ(seen[0].on, 1);
}

TEST_F(Bridge, CommandFieldsReachTheSink)
{
    std::string auth = bearer();
    const char *bodies[] = {
        "{\"cmd\":\"dial\",\"number\":\"+49 \\\"30\\\" 1\",\"crm_ref\":\"r-1\",\"digits\":\"1#\",\"on\":1}",
        "{\"cmd\":7,\"number\":\"5\"}",
    };
    for (const char *body : bodies)
        EXPECT_EQ(curl_request(port, "POST", "/command", kOrigin, &auth, body).body, "{\"ok\":true}") << body;
    // Raw bytes: curl's arguments would arrive re-encoded.
    std::string stray = "{\"cmd\":\"abcdefghijklmnopqrst\",\"crm_ref\":\"Zo\xC3\xAB\xFF\"}";
    raw_result res = raw_request(port, "POST /command HTTP/1.1\r\nOrigin: https://crm.example\r\nAuthorization: " + auth +
                                           "\r\nContent-Length: " + std::to_string(stray.size()) + "\r\n\r\n" + stray);
    EXPECT_EQ(res.reply.body, "{\"ok\":true}");
    std::vector<crm_command> seen = commands();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_STREQ(seen[0].cmd, "dial");
    EXPECT_STREQ(seen[0].number, "+49 \"30\" 1");
    EXPECT_STREQ(seen[0].crm_ref, "r-1");
    EXPECT_STREQ(seen[0].digits, "1#");
    EXPECT_EQ(seen[0].on, 1);
    EXPECT_STREQ(seen[1].cmd, "number") << "a non-string cmd takes the next string";
    EXPECT_STREQ(seen[1].number, "5");
    EXPECT_STREQ(seen[2].cmd, "abcdefghijklmno");
    EXPECT_STREQ(seen[2].crm_ref, "Zo\xC3\xAB?") << "invalid UTF-8 never reaches the application";
}

// A number padded with blanks past its field would dial the number cut short: refused on
// both routes, and nothing reaches the application.
TEST_F(Bridge, CommandFieldsThatDoNotFitAreRefused)
{
    std::string auth = bearer();
    const std::string bodies[] = {
        "{\"cmd\":\"dial\",\"number\":\"+4930" + repeat(" ", 75) + "1\"}",
        "{\"cmd\":\"dial\",\"number\":\"+4930\",\"crm_ref\":\"" + repeat("r", 80) + "\"}",
        "{\"cmd\":\"dtmf\",\"digits\":\"" + repeat("1", 32) + "\"}",
    };
    ASSERT_EQ(ws_open_ok("long", port).status, 101);
    for (const std::string &body : bodies) {
        http_reply reply = curl_request(port, "POST", "/command", kOrigin, &auth, body);
        EXPECT_EQ(reply.status, 400) << body;
        EXPECT_EQ(reply.body, "{\"error\":\"too-long\"}") << body;
        EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), kOrigin) << body;
        // The same body sent over the socket must be dropped silently: no command and no reply
        // frame.
        ws_send("long", ws_client_frame(1, body));
    }
    // A command that fits, sent last over the same socket. Frames are handled in order, so once it
    // arrives, none of the long bodies before it can still run.
    ws_send("long", ws_client_frame(1, "{\"cmd\":\"hangup\"}"));
    std::vector<crm_command> seen = commands_through(1);
    ASSERT_EQ(seen.size(), 1u) << "only the command that fits";
    EXPECT_STREQ(seen[0].cmd, "hangup");
    EXPECT_TRUE(ws_pong_next("long")) << "the page stays connected and gets no reply";
    ws_drop("long");
}

TEST_F(Bridge, HostileRequestsTable)
{
    std::string head = "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: https://crm.example\r\nAuthorization: Bearer " +
                       std::string(kToken) + "\r\n";
    std::string command_head = "POST /command HTTP/1.1\r\nOrigin: https://crm.example\r\nAuthorization: Bearer " +
                               std::string(kToken) + "\r\n";
    std::string hold = "{\"cmd\":\"hold\",\"on\":true}";
    // A header block past the 8191 bytes read whose Origin line the bound would cut to an
    // allowed origin.
    std::string cut_origin = "GET /status HTTP/1.1\r\nAuthorization: Bearer " + std::string(kToken) + "\r\nX-Pad: ";
    cut_origin += repeat("p", 8191 - (int)cut_origin.size() - 2 - 27) + "\r\nOrigin: https://crm.example.evil.test\r\n\r\n";
    std::string later = command_head + "Content-Length: " + std::to_string(hold.size()) + "\r\n\r\n" + hold;
    const std::string incomplete = "{\"error\":\"incomplete\"}";
    // at_deadline: the row waits for the request's 500 ms. Every other row must be served
    // without waiting for it: it runs with a deadline of a minute, and its peer waits only up
    // to the step limit, well short of that.
    struct row {
        std::string bytes;
        int split, delay;
        bool half_close;
        int status;             // 0: closed without a reply
        std::string body;       // checked when not empty
        bool at_deadline;
        int min_ms;
        bool reset;             // the bridge ends the connection itself
        const char *why;
    } rows[] = {
        {head + "\r\n", 0, 0, false, 200, "", false, 0, false, "well-formed"},
        {"garbage\r\n\r\n", 0, 0, false, 403, "{\"error\":\"origin\"}", false, 0, false, "no request line"},
        {std::string("\x01\x02\x7f\xff\r\n\r\n"), 0, 0, false, 403, "", false, 0, false, "control bytes"},
        {std::string("GET /status\0 HTTP/1.1\r\nOrigin: https://crm.example\r\n\r\n", 54), 0, 0, false, 403, "", false, 0,
         false, "a NUL byte ends what is looked at"},
        {head + "X-Pad: " + repeat("a", 10000) + "\r\n\r\n", 0, 0, false, 200, "", false, 0, false,
         "headers past 8191 bytes: handled on what fits"},
        {cut_origin, 0, 0, false, 403, "{\"error\":\"origin\"}", false, 0, false, "a header cut by the bound is not read"},
        {command_head + "Content-Length: 20000\r\n\r\n{\"cmd\":\"dial\",\"pad\":\"" + repeat("x", 20000) + "\"}", 0, 0, false,
         400, incomplete, false, 0, false, "body past 8191 bytes: a command cut by the buffer is refused"},
        {command_head + "Content-Length: 100\r\n\r\n" + hold, 0, 0, false, 400, incomplete, true, 450, false,
         "a Content-Length that promises more: refused at the deadline"},
        {command_head + "Content-Length: 2\r\n\r\n" + hold, 0, 0, false, 200, "{\"ok\":true}", false, 0, false,
         "a Content-Length that promises less"},
        {later, (int)later.size() - 5, 200, false, 200, "{\"ok\":true}", false, 150, false, "body in a later receive"},
        {head + "\r\n", 10, 200, false, 200, "", false, 150, false, "request line in two receives"},
        {head, 0, 0, false, 0, "", true, 450, true, "header block never ends"},
        {"", 0, 0, false, 0, "", true, 450, true, "nothing sent"},
        {"GET /status HTTP/1.1\r\nOrig", 0, 0, true, 0, "", false, 0, false, "peer closes mid-header"},
        {"\r\n\r\n", 0, 0, false, 403, "", false, 0, false, "empty request"},
    };
    for (const row &r : rows) {
        // Rows at the deadline run with the default 500 ms. All others run with a minute, so any
        // wait for the deadline would outlast the peer's step limit and fail.
        crm_bridge_request_time_set(r.at_deadline ? 0 : 60000);
        raw_result res = raw_request(port, r.bytes, r.split, r.delay, r.half_close);
        EXPECT_TRUE(res.closed) << r.why;
        EXPECT_EQ(res.reset, r.reset) << r.why;
        EXPECT_EQ(res.reply.status, r.status) << r.why << "\n" << res.data.substr(0, 300);
        if (r.status == 0) {
            EXPECT_EQ(res.data, "") << r.why;
        }
        if (!r.body.empty()) {
            EXPECT_EQ(res.reply.body, r.body) << r.why;
        }
        if (r.status == 403) {
            EXPECT_FALSE(res.reply.has_header("Access-Control-Allow-Origin")) << r.why;
        }
        // A floor of 450 ms for the 500 ms deadline leaves room for timer granularity while still
        // showing the bridge waited.
        EXPECT_GE(res.ms, r.min_ms) << r.why;
    }
    crm_bridge_request_time_set(0);
    std::vector<crm_command> seen = commands();
    ASSERT_EQ(seen.size(), 2u) << "only the commands whose bodies came whole";
    for (const crm_command &c : seen) {
        EXPECT_STREQ(c.cmd, "hold");
        EXPECT_EQ(c.on, 1);
    }
    EXPECT_EQ(get(port, "/status").status, 200) << "still serving";
}

// A body cut in any way is refused whole: the command it began never runs, whichever way
// the request was answered (a body over 2047 bytes, the client's end, the deadline).
TEST_F(Bridge, CutCommandBodiesAreRefused)
{
    std::string command_head = "POST /command HTTP/1.1\r\nOrigin: https://crm.example\r\nAuthorization: Bearer " +
                               std::string(kToken) + "\r\n";
    std::string mute = "{\"cmd\":\"mute\",\"crm_ref\":\"cut-2\",\"on\":true}";
    std::string dial = "{\"cmd\":\"dial\",\"crm_ref\":\"cut-1\",\"pad\":\"" + repeat("x", 1990) + "\",\"number\":\"0821234567\"}";
    // The body must exceed the 2047 bytes the bridge takes, so the number placed after the padding
    // is the part a cut would lose.
    ASSERT_GT(dial.size(), 2047u);
    struct row {
        std::string bytes;
        bool half_close;
        const char *why;
    } rows[] = {
        {command_head + "Content-Length: " + std::to_string(dial.size()) + "\r\n\r\n" + dial, false,
         "a body past 2047 bytes would dial the number cut short"},
        {command_head + "Content-Length: " + std::to_string(mute.size()) + "\r\n\r\n" + mute.substr(0, mute.size() - 10),
         true, "the client ends its side before \"on\":true: an unmute"},
        {command_head + "Content-Length: " + std::to_string(mute.size()) + "\r\n\r\n" + mute.substr(0, mute.size() - 10),
         false, "the deadline comes before \"on\":true"},
    };
    for (const row &r : rows) {
        raw_result res = raw_request(port, r.bytes, 0, 0, r.half_close);
        EXPECT_EQ(res.reply.status, 400) << r.why;
        EXPECT_EQ(res.reply.body, "{\"error\":\"incomplete\"}") << r.why;
    }
    std::string whole = command_head + "Content-Length: " + std::to_string(mute.size()) + "\r\n\r\n" + mute;
    // The same mute sent whole, with the same half close, runs. So the refusals above come from
    // the cut, not from the half close.
    EXPECT_EQ(raw_request(port, whole, 0, 0, true).reply.body, "{\"ok\":true}") << "the same command whole";
    std::vector<crm_command> seen = commands_through(1);
    ASSERT_EQ(seen.size(), 1u) << "no cut command reached the application";
    EXPECT_STREQ(seen[0].crm_ref, "cut-2");
    EXPECT_EQ(seen[0].on, 1);
}

TEST_F(Bridge, EmptyTokenAcceptsNothing)
{
    // With an empty token, neither an empty bearer header nor an empty token= on the request line
    // may match. The start's token is restored afterwards for the fixture's check.
    crm_bridge_set_token("");
    EXPECT_EQ(get(port, "/status", kOrigin, "Bearer ").status, 401);
    EXPECT_EQ(ws_open("e1", port, ws_request("/?token=", kOrigin, "Bearer ")).status, 401);
    ws_drop("e1");
    crm_bridge_set_token(kToken);
    EXPECT_EQ(get(port, "/status").status, 200);
}

TEST_F(Bridge, PairingFlow)
{
    // POST /pair needs no token, only a listed origin. The reply carries the 6-character code and
    // "pending".
    http_reply first = curl_request(port, "POST", "/pair", kOrigin, nullptr);
    ASSERT_EQ(first.status, 200);
    std::string code = json_str(first.body, "code");
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(strspn(code.c_str(), kAlphabet), 6u);
    EXPECT_EQ(first.body, "{\"code\":\"" + code + "\",\"status\":\"pending\"}");
    EXPECT_EQ(first.header("Access-Control-Allow-Origin"), kOrigin);
    ASSERT_EQ(rec.pair_codes.size(), 1u);
    EXPECT_EQ(rec.pair_codes[0], code);
    EXPECT_EQ(rec.pair_origins[0], kOrigin);

    std::string lower_code = code;
    for (char &c : lower_code) c = (char)tolower((unsigned char)c);
    const std::string pending = "{\"status\":\"pending\"}";
    // Polls need no token. The code is matched in any case, and a poll without a code gets the
    // same "pending" as an unknown code, so an answer shows nothing about whether a code exists.
    EXPECT_EQ(get(port, "/pair?code=" + code, kOrigin, "").body, pending);
    EXPECT_EQ(get(port, "/pair", kOrigin, "").body, pending);
    EXPECT_EQ(get(port, "/pair?code=" + lower_code, kOrigin, "").body, pending);

    char token[80];
    ASSERT_EQ(crm_bridge_pairing_approve(code.c_str(), token, sizeof token), 0);
    std::string paired = "{\"status\":\"paired\",\"token\":\"" + std::string(token) + "\"}";
    // Extra query parameters after the code are ignored.
    http_reply with_token = get(port, "/pair?code=" + code + "&x=1", kOrigin, "");
    EXPECT_EQ(with_token.body, paired);
    EXPECT_EQ(with_token.header("Cache-Control"), "no-store") << "a reply with a token is never cached";
    EXPECT_FALSE(first.has_header("Cache-Control"));
    EXPECT_EQ(get(port, "/pair?code=" + code, kOrigin, "").body, paired) << "again on every later poll";
    // The same code polled from the other listed origin gets "pending": the token goes only to the
    // origin that asked.
    EXPECT_EQ(get(port, "/pair?code=" + code, kDevOrigin, "").body, pending) << "only to the requesting origin";
    EXPECT_EQ(get(port, "/status", kOrigin, bearer(token)).status, 200);

    // The reply hands the token out only for a while after the approval, so that a program
    // walking the code space later finds nothing: then the same question is answered as an
    // unknown code, for good, and the page keeps its token.
    crm_bridge_pairing_reply_time_set(1);
    EXPECT_EQ(get(port, "/pair?code=" + code, kOrigin, "").body, pending) << "the reply's time is over";
    crm_bridge_pairing_reply_time_set(0);
    EXPECT_EQ(get(port, "/pair?code=" + code, kOrigin, "").body, pending) << "the reply token was wiped, not held back";
    EXPECT_EQ(get(port, "/status", kOrigin, bearer(token)).status, 200) << "the active token stays";

    // A new pairing neither withdraws the active token nor survives a denial as paired.
    std::string code2 = json_str(curl_request(port, "POST", "/pair", kDevOrigin, nullptr).body, "code");
    ASSERT_EQ(code2.size(), 6u);
    EXPECT_EQ(get(port, "/pair?code=" + code, kOrigin, "").body, pending) << "the first code is forgotten";
    EXPECT_EQ(get(port, "/status", kOrigin, bearer(token)).status, 200);
    // An answer of 0 denies code2 without touching the token already active.
    crm_bridge_pairing_result(code2.c_str(), 0, "");
    EXPECT_EQ(get(port, "/pair?code=" + code2, kDevOrigin, "").body, "{\"status\":\"denied\"}");
    EXPECT_EQ(get(port, "/status", kOrigin, bearer(token)).status, 200) << "a denial keeps the earlier page paired";
    char token2[80];
    ASSERT_EQ(crm_bridge_pairing_approve(code2.c_str(), token2, sizeof token2), 0) << "the last answer wins";
    EXPECT_EQ(get(port, "/pair?code=" + code2, kDevOrigin, "").body,
              "{\"status\":\"paired\",\"token\":\"" + std::string(token2) + "\"}");

    // An answer to a pairing that is no longer pending changes nothing.
    std::string code3 = json_str(curl_request(port, "POST", "/pair", kOrigin, nullptr).body, "code");
    char stale[80] = "untouched";
    // code3 has replaced code2, so approving code2 returns -2, activates nothing, and empties the
    // caller's buffer.
    EXPECT_EQ(crm_bridge_pairing_approve(code2.c_str(), stale, sizeof stale), -2);
    EXPECT_STREQ(stale, "");
    EXPECT_EQ(get(port, "/pair?code=" + code3, kOrigin, "").body, pending);
    EXPECT_EQ(get(port, "/status", kOrigin, bearer(token2)).status, 200) << "no new token became active";
    // An approval naming a code that is not pending is ignored, so its token never becomes active.
    crm_bridge_pairing_result("ZZZZZZ", 1, "feedface");
    EXPECT_EQ(get(port, "/pair?code=" + code3, kOrigin, "").body, pending);
    EXPECT_EQ(get(port, "/status", kOrigin, bearer("feedface")).status, 401);
    // A null code answers whatever code is pending, here code3, and denies it.
    crm_bridge_pairing_result(NULL, 0, "");
    EXPECT_EQ(get(port, "/pair?code=" + code3, kOrigin, "").body, "{\"status\":\"denied\"}") << "a null code settles it";
    char small[8];
    std::string code4 = json_str(curl_request(port, "POST", "/pair", kOrigin, nullptr).body, "code");
    // An 8-byte buffer takes 7 characters of the token plus its terminator.
    ASSERT_EQ(crm_bridge_pairing_approve(code4.c_str(), small, sizeof small), 0);
    EXPECT_EQ(strlen(small), 7u) << "the copy is cut to the buffer";
    EXPECT_EQ(curl_request(port, "POST", "/pair", "https://other.example", nullptr).status, 403);
    // The four codes requested from listed origins reached the sink. The unlisted origin's request
    // did not.
    EXPECT_EQ(rec.pair_codes.size(), 4u) << "a refused origin never reaches the pair sink";
}

// The token is checked only when a socket opens: a page whose token another pairing replaced
// loses its socket too, and hears no more events nor has its commands run.
TEST_F(Bridge, AReplacedTokenCutsOffTheSocketsOpenedWithTheOldOne)
{
    ASSERT_EQ(ws_open_ok("kept", port).status, 101);
    // Setting the token already in use closes no socket.
    crm_bridge_set_token(kToken);
    EXPECT_TRUE(ws_pong_next("kept")) << "the same token again cuts nobody off";

    ASSERT_EQ(ws_open_ok("old", port).status, 101);
    std::string code = json_str(curl_request(port, "POST", "/pair", kOrigin, nullptr).body, "code");
    ASSERT_EQ(code.size(), 6u);
    EXPECT_TRUE(ws_pong_next("old")) << "a pending pairing leaves the sockets open";
    char token[80];
    ASSERT_EQ(crm_bridge_pairing_approve(code.c_str(), token, sizeof token), 0);
    // This command is sent after the approval replaced the token. The final check shows it never
    // reached the sink.
    ws_send("old", ws_client_frame(1, "{\"cmd\":\"dial\",\"number\":\"2002\"}"));
    EXPECT_TRUE(ws_closed("old")) << "the socket of the replaced token stays open (was: kept every event)";
    EXPECT_TRUE(ws_closed("kept"));
    ws_drop("old");
    ws_drop("kept");
    // A new socket with the replaced token is refused as well.
    EXPECT_EQ(ws_open_ok("stale", port).status, 401);
    ws_drop("stale");
    {
        std::string auth = bearer(token);
        ASSERT_EQ(ws_open("new", port, ws_request("/", kOrigin, auth.c_str())).status, 101);
    }
    // The arguments map to the event's fields as follows: event, crm_ref, number, name, direction,
    // duration, sip_code, status.
    crm_bridge_push_event("answered", "after-pairing", "", "", "out", 0, 200, "answered");
    EXPECT_EQ(event_ref(ws_recv("new")), "after-pairing");
    ws_drop("new");

    crm_bridge_set_token(kToken);
    EXPECT_EQ(commands().size(), 0u) << "a command from the cut-off page ran";
}

TEST_F(Bridge, PairSinkThatPairsAtOnce)
{
    // With the sink answering 1, the POST reply itself carries the token, marked no-store, and the
    // token is active at once.
    rec.pair_answer = 1;
    http_reply reply = curl_request(port, "POST", "/pair", kOrigin, nullptr);
    std::string token = json_str(reply.body, "token");
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(reply.header("Cache-Control"), "no-store");
    EXPECT_EQ(reply.body, "{\"code\":\"" + json_str(reply.body, "code") + "\",\"status\":\"paired\",\"token\":\"" + token + "\"}");
    EXPECT_EQ(get(port, "/status", kOrigin, bearer(token)).status, 200);
    EXPECT_EQ(get(port, "/pair?code=" + json_str(reply.body, "code"), kOrigin, "").body,
              "{\"status\":\"paired\",\"token\":\"" + token + "\"}");
    crm_bridge_set_token(kToken);
}

TEST_F(Bridge, EventsListing)
{
    // Events from earlier tests stay in the bridge's list across restarts, so sequence numbers are
    // counted from the current last.
    int last0 = json_int(get(port, "/events").body, "last");
    ASSERT_GE(last0, 0);
    // Each crm_ref is "e" plus the sequence number the event should get, which lets the listing's
    // order be checked. The invalid byte in the name arrives as '?'.
    for (int i = 1; i <= 5; i++)
        crm_bridge_push_event("ringing", ("e" + std::to_string(last0 + i)).c_str(), "+4930", "N\xFF", "in", 0, 180, "ringing");
    // after=last0+3 lists only the events numbered above it, 4 and 5, each with fields in a fixed
    // order.
    http_reply reply = get(port, "/events?after=" + std::to_string(last0 + 3));
    ASSERT_EQ(reply.status, 200);
    std::string e4 = "{\"event\":\"ringing\",\"crm_ref\":\"e" + std::to_string(last0 + 4) +
                     "\",\"number\":\"+4930\",\"duration\":0,\"sip_code\":180,\"status\":\"ringing\",\"direction\":\"in\","
                     "\"name\":\"N?\"}";
    std::string e5 = e4;
    e5.replace(e5.find(std::to_string(last0 + 4)), std::to_string(last0 + 4).size(), std::to_string(last0 + 5));
    EXPECT_EQ(reply.body, "{\"events\":[" + e4 + "," + e5 + "],\"last\":" + std::to_string(last0 + 5) + "}");
    // A non-numeric after is read as no after, listing the same as none.
    EXPECT_EQ(get(port, "/events?after=x").body, get(port, "/events").body);
    // An after beyond the last number gives an empty list, with last still given.
    EXPECT_EQ(get(port, "/events?after=" + std::to_string(last0 + 99)).body,
              "{\"events\":[],\"last\":" + std::to_string(last0 + 5) + "}");

    for (int i = 6; i <= 50; i++) crm_bridge_push_event("x", ("e" + std::to_string(last0 + i)).c_str(), "", "", "out", i, 0, "");
    std::string all = get(port, "/events?after=-1").body;
    int last = last0 + 50;
    EXPECT_EQ(json_int(all, "last"), last);
    size_t pos = 0;
    int listed = 0;
    // Only the newest 48 events are kept. With last = last0 + 50, they run from last0 + 3 to last0
    // + 50 in ascending order, and last0 + 2 is gone.
    for (int seq = last - 47; seq <= last; seq++, listed++) {
        size_t at = all.find("\"crm_ref\":\"e" + std::to_string(seq) + "\"", pos);
        ASSERT_NE(at, std::string::npos) << "event " << seq << " in ascending order";
        pos = at;
    }
    EXPECT_EQ(listed, 48);
    EXPECT_EQ(all.find("\"crm_ref\":\"e" + std::to_string(last - 48) + "\""), std::string::npos);
}

TEST_F(Bridge, UpgradeTable)
{
    std::string good = bearer(), wrong = bearer("nope");
    std::string tok = kToken;
    struct row {
        std::string request;
        int status;
        const char *body;
        const char *allow_origin;
        const char *why;
    } rows[] = {
        {ws_request("/", kOrigin, good.c_str()), 101, "", kOrigin, "bearer header"},
        {ws_request("/ws?x=1&token=" + tok, kOrigin, nullptr), 101, "", kOrigin, "token on the request line"},
        {ws_request("/?token=" + tok, kOrigin, wrong.c_str()), 101, "", kOrigin, "a wrong header, a right request line"},
        {ws_request("/", kOrigin, nullptr, kSampleKey, "X-Token: token=" + tok + "\r\n"), 401, "{\"error\":\"upgrade\"}",
         kOrigin, "token= only in a header line"},
        {ws_request("/", kOrigin, wrong.c_str()), 401, "{\"error\":\"upgrade\"}", kOrigin, "wrong token"},
        {ws_request("/?token=" + tok, "https://other.example", nullptr), 403, "{\"error\":\"upgrade\"}", "", "unlisted origin"},
        {ws_request("/?token=" + tok, nullptr, nullptr), 403, "{\"error\":\"upgrade\"}", "", "no origin"},
        {ws_request("/", kOrigin, good.c_str(), nullptr), 400, "{\"error\":\"key\"}", kOrigin, "no key"},
    };
    // Gives each accepted row its own peer id.
    int n = 0;
    for (const row &r : rows) {
        if (r.status != 101) {
            raw_result res = raw_request(port, r.request);
            EXPECT_TRUE(res.closed) << r.why;
            EXPECT_EQ(res.reply.status, r.status) << r.why;
            EXPECT_EQ(res.reply.body, r.body) << r.why;
            EXPECT_EQ(res.reply.header("Access-Control-Allow-Origin"), r.allow_origin) << r.why;
            EXPECT_EQ(res.reply.has_header("Access-Control-Allow-Origin"), r.allow_origin[0] != 0) << r.why;
            continue;
        }
        std::string id = "u" + std::to_string(n++);
        http_reply reply = ws_open(id, port, r.request);
        EXPECT_EQ(reply.status, 101) << r.why;
        // The accept value is derived from the request's sample key, which every accepted row
        // sends.
        EXPECT_EQ(reply.header("Sec-WebSocket-Accept"), kSampleAccept) << r.why;
        EXPECT_EQ(reply.header("Upgrade"), "websocket") << r.why;
        EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), r.allow_origin) << r.why;
        EXPECT_TRUE(ws_pong_next(id)) << r.why << ": listed";
        ws_drop(id);
    }
}

TEST_F(Bridge, EventsReachEveryClientAndAFifthIsTurnedAway)
{
    for (int i = 0; i < 4; i++) ASSERT_EQ(ws_open_ok("c" + std::to_string(i), port).status, 101);
    // The list holds four clients. A fifth still gets its 101 and then a close frame, so the page
    // learns why.
    EXPECT_EQ(ws_open_ok("c4", port).status, 101) << "the fifth gets its reply";
    ws_in turned_away = ws_recv("c4");
    EXPECT_EQ(turned_away.op, 8) << "then a close frame";
    EXPECT_EQ(turned_away.data, std::string("\x03\xf5", 2)) << "status 1013, try again later";
    EXPECT_TRUE(ws_closed("c4")) << "and is then disconnected";
    ws_drop("c4");

    // A 120-character name makes the payload longer than 125 bytes, which needs the 16-bit length
    // form. The name itself arrives cut to 99 characters.
    std::string name = repeat("n", 120);
    crm_bridge_push_event("answered", "big", "+4930", name.c_str(), "out", 0, 200, "answered");
    for (int i = 0; i < 4; i++) {
        ws_in in = ws_recv("c" + std::to_string(i));
        EXPECT_EQ(in.op, 1);
        EXPECT_GT(in.data.size(), 125u) << "framed with a 16-bit length";
        EXPECT_EQ(event_ref(in), "big");
        EXPECT_NE(in.data.find("\"name\":\"" + repeat("n", 99) + "\"}"), std::string::npos);
    }

    // The client ends its own side this time, and its place in the list must free up.
    agent_call("wsend id=c1");
    EXPECT_TRUE(ws_closed("c1")) << "the closed client is unlisted, its place free";
    // The name ends in a cut multibyte sequence, which arrives as '?'.
    crm_bridge_push_event("ended", "after-close", "", "Zo\xC3\xAB \xC3", "out", 3, 200, "ended");
    for (int i : {0, 2, 3}) {
        ws_in in = ws_recv("c" + std::to_string(i));
        EXPECT_EQ(event_ref(in), "after-close");
        EXPECT_NE(in.data.find("\"name\":\"Zo\xC3\xAB ?\""), std::string::npos) << "always valid UTF-8";
    }
    // The new client takes the freed place and receives events from then on.
    ASSERT_EQ(ws_open_ok("c5", port).status, 101);
    crm_bridge_push_event("ringing", "new-client", "", "", "out", 0, 180, "ringing");
    EXPECT_EQ(event_ref(ws_recv("c5")), "new-client");
    EXPECT_TRUE(ws_pong_next("c5")) << "the new client stays listed";
    for (int i : {0, 1, 2, 3, 5}) ws_drop("c" + std::to_string(i));
}

TEST_F(Bridge, ClientFrames)
{
    ASSERT_EQ(ws_open_ok("f", port).status, 101);
    // One receive with two frames, then a frame split over two receives.
    ws_send("f", ws_client_frame(1, "{\"cmd\":\"hangup\"}") + ws_client_frame(1, "{\"cmd\":\"mute\",\"on\":true}"));
    std::string split = ws_client_frame(1, "{\"cmd\":\"dtmf\",\"digits\":\"12\"}");
    ws_send("f", split.substr(0, 5));
    // A pause, so that the two parts come in two receives; should a slow machine join them,
    // the case only shows less.
    Sleep(100);
    ws_send("f", split.substr(5));
    std::string big = "{\"cmd\":\"dial\",\"number\":\"1\",\"pad\":\"" + repeat("p", 1800) + "\"}";
    // A payload of some 1850 bytes needs the 16-bit length form, but stays under the 2047-byte
    // bound.
    ws_send("f", ws_client_frame(1, big));
    // A binary frame, a pong and a lone continuation frame must all be ignored without closing the
    // client.
    ws_send("f", ws_client_frame(2, "{\"cmd\":\"binary\"}") + ws_client_frame(10, "") + ws_client_frame(0, "{\"cmd\":\"cont\"}"));
    ws_send("f", ws_client_frame(1, "{\"number\":\"no cmd\"}"));
    // The marker comes last, so once five commands are seen, any frame that should have done
    // nothing would already be among them.
    ws_send("f", ws_client_frame(1, "{\"cmd\":\"marker\"}"));
    std::vector<crm_command> seen = commands_through(5);
    ASSERT_EQ(seen.size(), 5u) << "binary, pong, continuation and cmd-less frames do nothing";
    EXPECT_STREQ(seen[0].cmd, "hangup");
    EXPECT_STREQ(seen[1].cmd, "mute");
    EXPECT_EQ(seen[1].on, 1);
    EXPECT_STREQ(seen[2].digits, "12");
    EXPECT_STREQ(seen[3].cmd, "dial") << "16-bit extended length";
    EXPECT_STREQ(seen[4].cmd, "marker");

    // Commands get no reply: the pong is the next frame.
    ws_send("f", ws_client_frame(9, "are you there"));
    ws_in pong = ws_recv("f");
    EXPECT_EQ(pong.op, 10);
    EXPECT_EQ(pong.data, "are you there");

    // A close with a status and the text "bye". The bridge answers with the two status bytes alone
    // and then ends the connection.
    ws_send("f", ws_client_frame(8, std::string("\x03\xe8", 2) + "bye"));
    ws_in close = ws_recv("f");
    EXPECT_EQ(close.op, 8);
    EXPECT_EQ(close.data, std::string("\x03\xe8", 2));
    EXPECT_TRUE(ws_closed("f"));
    ws_drop("f");
}

// The bridge takes no fragmented messages: a first fragment must not run as a command.
TEST_F(Bridge, FragmentedTextClosesTheClientWith1003)
{
    ASSERT_EQ(ws_open_ok("frag", port).status, 101);
    // The last argument false clears the frame's final flag, making it the first fragment of a
    // message.
    ws_send("frag", ws_client_frame(1, "{\"cmd\":\"dial\",\"number\":\"+4930", false));
    ws_in close = ws_recv("frag");
    EXPECT_EQ(close.op, 8);
    EXPECT_EQ(close.data, std::string("\x03\xeb", 2)) << "status 1003";
    EXPECT_TRUE(ws_closed("frag"));
    ws_drop("frag");
    EXPECT_TRUE(commands().empty()) << "handled before its close frame went out";
}

TEST_F(Bridge, ProtocolErrorsCloseTheClient)
{
    struct row {
        std::string frame;
        const char *why;
    } rows[] = {
        {ws_client_frame(1, "{\"cmd\":\"hangup\"}", true, false), "unmasked"},
        {ws_client_frame(1, "{\"cmd\":\"hangup\",\"pad\":\"" + repeat("p", 2100) + "\"}"), "payload above 2047 bytes"},
        {ws_client_frame(3, "{\"cmd\":\"hangup\"}"), "reserved opcode"},
        {std::string("\x81\xFF", 2) + std::string(8, '\0') + "abcd", "64-bit length"},
    };
    for (const row &r : rows) {
        ASSERT_EQ(ws_open_ok("p", port).status, 101) << r.why;
        ws_send("p", r.frame);
        EXPECT_TRUE(ws_closed("p")) << r.why;
        ws_drop("p");
    }
    EXPECT_TRUE(commands().empty());
    // If any client closed above still held its place, q3 would be the fifth and get a close frame
    // before its pong.
    for (int i = 0; i < 4; i++) EXPECT_EQ(ws_open_ok("q" + std::to_string(i), port).status, 101);
    // A listed client answers a ping; one turned away has its close frame first.
    ws_send("q3", ws_client_frame(9, "listed?"));
    EXPECT_EQ(ws_recv("q3").op, 10) << "every closed client left its place";
    for (int i = 0; i < 4; i++) ws_drop("q" + std::to_string(i));
}

// Four clients fill the list, one of which stops reading. Events are pushed until a fifth
// client finds a free place: the stalled one was cut off rather than waited for.
TEST_F(Bridge, StalledClientIsDroppedAndPushesNeverWait)
{
    const char *readers[] = {"fast", "fill1", "fill2"};
    ASSERT_EQ(ws_open_ok("slow", port).status, 101);
    for (const char *id : readers) ASSERT_EQ(ws_open_ok(id, port).status, 101);
    // The slow peer stops reading, so the bridge's writes to it back up while the other three keep
    // draining.
    agent_call("wspause id=slow");
    // Fields made of quote characters, which each need escaping in JSON, make every event frame
    // large and fill the stalled path sooner.
    std::string quotes = repeat("\"", 60);
    const int batch = 2000;
    int pushes = 0;
    bool freed = false;
    double worst = 0, start = now_ms();
    // Each round pushes a batch, drains it from the readers, then tries a probe client. The 100000
    // cap ends a run in which the stalled client is never dropped.
    while (!freed && pushes < 100000) {
        for (int i = 0; i < batch; i++, pushes++) {
            double t = now_ms();
            crm_bridge_push_event(quotes.c_str(), quotes.c_str(), quotes.c_str(), quotes.c_str(), "out", pushes, 0,
                                  quotes.c_str());
            double took = now_ms() - t;
            if (took > worst) worst = took;
        }
        for (const char *id : readers) {
            agent_reply r = agent_call(std::string("wsdrain id=") + id + " n=" + std::to_string(batch) + " wait=" +
                                           std::to_string(STEP_LIMIT_MS));
            // Each reader must get the whole batch and stay open, so only the stalled client falls
            // behind.
            ASSERT_EQ(r.number("frames"), batch) << id << " keeps up";
            ASSERT_EQ(r.number("closed"), 0) << id;
        }
        ASSERT_EQ(ws_open_ok("probe", port).status, 101);
        // A listed client answers a ping; one turned away has its close frame first.
        ws_send("probe", ws_client_frame(9, "listed?"));
        freed = ws_recv("probe").op == 10;
        // A probe turned away is dropped, and the next round tries again.
        if (!freed) ws_drop("probe");
    }
    double total = now_ms() - start;
    // A push that waited for the stalled client would never come back (the test's own time-out).
    ASSERT_TRUE(freed) << "the stalled client was never cut off";
    agent_call("wsresume id=slow");
    agent_reply slow = agent_call("wsclosed id=slow wait=" + std::to_string(STEP_LIMIT_MS));
    EXPECT_EQ(slow.number("closed"), 1);
    // The stalled client was closed after receiving only part of what was pushed.
    EXPECT_LT(slow.number("frames"), pushes);
    crm_bridge_push_event("after", "marker", "", "", "out", 0, 0, "");
    EXPECT_EQ(event_ref(ws_recv("probe")), "marker");
    // The fast reader's last frame must be the marker, so no event was lost or reordered for it.
    agent_reply fast = agent_call("wsdrain id=fast n=1 wait=" + std::to_string(STEP_LIMIT_MS));
    EXPECT_EQ(agent_unbase64(fast.text("last")).find("\"crm_ref\":\"marker\"") != std::string::npos, true);
    printf("flood: %d pushes in %.0f ms, slowest %.2f ms; the stalled client got %d frames\n", pushes, total, worst,
           slow.number("frames"));
    for (const char *id : {"slow", "fast", "fill1", "fill2", "probe"}) ws_drop(id);
}

// The time the holders have to connect, each at once when all is well.
std::string hold_limit()
{
    return " wait=" + std::to_string(STEP_LIMIT_MS);
}

std::vector<int> ms_list(const std::string &text)
{
    std::vector<int> out;
    // "-" means no connection was closed. Otherwise the text is a comma list of milliseconds, one
    // per connection.
    for (size_t at = 0; at < text.size() && text != "-";) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        out.push_back(atoi(text.substr(at, comma - at).c_str()));
        at = comma + 1;
    }
    return out;
}

// Eight local connections that send nothing and eight that send one byte every 100 ms,
// each opened again as soon as the bridge has closed it: a page is served all the same.
TEST_F(Bridge, SilentAndSlowConnectionsCostThePageNothing)
{
    // The agent opens 16 connections: 8 that stay silent and 8 that send a byte every 100 ms. Each
    // is reopened as soon as the bridge closes it.
    ASSERT_EQ(agent_call("hold id=h port=" + std::to_string(port) + " idle=8 slow=8 gap=100" + hold_limit()).number("connected"), 16);
    // Their first round, with nothing else asked: each is closed at the deadline counted from
    // its accept, the slow ones too although they keep sending.
    agent_reply first = agent_call("holdwait id=h wait=" + std::to_string(STEP_LIMIT_MS));
    std::vector<int> idle = ms_list(first.text("idle")), slow = ms_list(first.text("slow"));
    EXPECT_EQ(idle.size(), 8u);
    EXPECT_EQ(slow.size(), 8u);
    for (const std::vector<int> *kind : {&idle, &slow})
        for (int ms : *kind) EXPECT_GE(ms, 450) << "closed before its deadline";
    agent_call("release id=h");

    // The same sixteen, now held for a minute each: a page that had to wait for one of their
    // places would not be served within its peers' waits.
    crm_bridge_request_time_set(60000);
    ASSERT_EQ(agent_call("hold id=h2 port=" + std::to_string(port) + " idle=8 slow=8 gap=100" + hold_limit()).number("connected"), 16);
    double t = now_ms();
    // Each step must succeed within its own wait. The times are printed for reading only and are
    // not asserted.
    EXPECT_EQ(get(port, "/status").status, 200);
    double status_ms = now_ms() - t;
    t = now_ms();
    EXPECT_EQ(json_str(curl_request(port, "POST", "/pair", kOrigin, nullptr).body, "status"), "pending");
    double pair_ms = now_ms() - t;
    t = now_ms();
    ASSERT_EQ(ws_open_ok("busy", port).status, 101);
    double upgrade_ms = now_ms() - t;
    t = now_ms();
    ws_send("busy", ws_client_frame(1, "{\"cmd\":\"hangup\"}"));
    EXPECT_TRUE(wait_commands(1));
    double command_ms = now_ms() - t;
    agent_call("release id=h2");
    crm_bridge_request_time_set(0);
    ws_drop("busy");
    printf("under 16 held connections: status %.0f ms, pair %.0f ms, upgrade %.0f ms, command %.0f ms\n", status_ms,
           pair_ms, upgrade_ms, command_ms);
}

TEST_F(Bridge, StopRevokesClientsAndRestartCarriesStateOver)
{
    crm_bridge_set_registration("connecting");
    // A registration event, so the events list holds something whose last number must survive the
    // restart.
    crm_bridge_push_event("registration", "", "", "", "out", 0, 200, "connecting");
    int last = json_int(get(port, "/events").body, "last");
    ASSERT_EQ(ws_open_ok("r", port).status, 101);

    crm_bridge_stop();
    EXPECT_TRUE(ws_closed("r")) << "stopping closes every page's connection";
    ws_drop("r");
    // After a stop nothing answers on the port, so the raw peer gets no bytes.
    EXPECT_EQ(raw_request(port, "GET /status HTTP/1.1\r\n\r\n").data, "") << "nothing listens";
    // A registration set while stopped is ignored: after the restart the status still says
    // "connecting".
    crm_bridge_set_registration("online");

    // Right after serving, the port is taken again at once.
    ASSERT_EQ(crm_bridge_start(port, kOrigins, kToken, record_command, record_pair), 0);
    http_reply status = get(port, "/status");
    EXPECT_EQ(json_str(status.body, "registration"), "connecting") << "set while stopped: ignored";
    EXPECT_EQ(json_int(get(port, "/events").body, "last"), last);
    crm_bridge_set_registration("");
    // An empty registration is reported as "offline".
    EXPECT_EQ(json_str(get(port, "/status").body, "registration"), "offline");
    std::string long_text = repeat("r", 40);
    crm_bridge_set_registration(long_text.c_str());
    // A 40-character registration is kept to its first 31 characters.
    EXPECT_EQ(json_str(get(port, "/status").body, "registration"), repeat("r", 31));

    for (int i = 0; i < 3; i++) {
        crm_bridge_stop();
        EXPECT_EQ(crm_bridge_start(port, kOrigins, kToken, record_command, record_pair), 0) << "restart " << i;
        EXPECT_EQ(get(port, "/status").status, 200);
    }
}

TEST_F(Bridge, SecondStartKeepsTheFirst)
{
    int other = test_free_port();
    // A second start while one runs returns 0, yet keeps the first bridge's port, token, origins
    // and sinks.
    EXPECT_EQ(crm_bridge_start(other, "https://x.example", "other", NULL, NULL), 0);
    EXPECT_EQ(crm_bridge_port(), port);
    EXPECT_EQ(get(port, "/status").status, 200);
    std::string auth = bearer();
    EXPECT_EQ(curl_request(port, "POST", "/command", kOrigin, &auth, "{\"cmd\":\"x\"}").body, "{\"ok\":true}");
    EXPECT_EQ(commands().size(), 1u) << "the first sinks stay";
}

// The side that closes a connection first keeps its TIME_WAIT entry; with exclusive use of
// the port Windows refuses to bind it again while such entries remain. Sockets under Wine
// are the host's, so the host's list shows whose they are.
TEST_F(Bridge, ClientsCloseFirstSoARestartFindsThePortFree)
{
    for (int i = 0; i < 20; i++) ASSERT_EQ(get(port, "/status").status, 200) << i;
    agent_reply waits = agent_call("timewait port=" + std::to_string(port));
    ASSERT_TRUE(waits.ok) << waits.bytes("msg");
    // After 20 requests the bridge's port holds no TIME_WAIT entry of its own. Only the curl
    // peers' side, counted in total, holds them.
    EXPECT_EQ(waits.number("local"), 0) << "TIME_WAIT entries on the bridge's port";
    EXPECT_GE(waits.number("total"), 20) << "the clients' own entries";
    crm_bridge_stop();
    EXPECT_EQ(crm_bridge_start(port, kOrigins, kToken, record_command, record_pair), 0);
    EXPECT_EQ(get(port, "/status").status, 200);
}

// What the bridge ends itself (a deadline, an eviction, a stop) it resets, so that nothing of
// its side lingers on the port for Windows to refuse a restart's exclusive bind over.
TEST_F(Bridge, ConnectionsTheBridgeEndsLeaveNothingOnThePort)
{
    auto expect_nothing_lingers = [&](const char *why) {
        agent_reply states = agent_call("portstates port=" + std::to_string(port));
        ASSERT_TRUE(states.ok) << states.bytes("msg");
        EXPECT_EQ(states.number("lingering"), 0) << why << "\n" << states.bytes("seen");
    };
    raw_result idle = raw_request(port, "");
    ASSERT_TRUE(idle.closed) << "a connection that sends nothing ends at its deadline";
    expect_nothing_lingers("a deadline");

    // Sixteen connections held for a minute fill the table; a page's request takes the place
    // of the oldest.
    crm_bridge_request_time_set(60000);
    // Sixteen silent connections held for a minute fill the connection table.
    ASSERT_EQ(agent_call("hold id=ev port=" + std::to_string(port) + " idle=16 gap=600000" + hold_limit()).number("connected"), 16);
    // The page's request is served by taking the oldest held connection's place.
    EXPECT_EQ(raw_request(port, "GET /status HTTP/1.1\r\nOrigin: https://crm.example\r\nAuthorization: Bearer " +
                                    std::string(kToken) + "\r\n\r\n").reply.status, 200);
    agent_reply evicted = agent_call("holdwait id=ev n=1 wait=" + std::to_string(STEP_LIMIT_MS));
    // "-" would mean no held connection was closed, so the eviction never happened.
    ASSERT_NE(evicted.text("idle"), "-") << "one held connection made room";
    expect_nothing_lingers("an eviction");
    agent_call("release id=ev");
    crm_bridge_request_time_set(0);

    ASSERT_EQ(ws_open_ok("s", port).status, 101);
    crm_bridge_stop();
    ASSERT_TRUE(ws_closed("s"));
    ws_drop("s");
    expect_nothing_lingers("a stop");
    EXPECT_EQ(crm_bridge_start(port, kOrigins, kToken, record_command, record_pair), 0) << "the port is free at once";
}

TEST_F(Bridge, StartFailsOnATakenPort)
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    // Binding to port 0 lets the system choose a free loopback port, which getsockname then reads
    // back.
    ASSERT_EQ(bind(s, (sockaddr *)&addr, sizeof addr), 0);
    ASSERT_EQ(listen(s, 1), 0);
    getsockname(s, (sockaddr *)&addr, &len);
    // The fixture's bridge is stopped first: a second start while it runs would be ignored and
    // return 0.
    crm_bridge_stop();
    // -2 is the start's answer when the port is already taken.
    EXPECT_EQ(crm_bridge_start(ntohs(addr.sin_port), kOrigins, kToken, NULL, NULL), -2);
    closesocket(s);
    WSACleanup();
    EXPECT_EQ(raw_request(port, "GET /status HTTP/1.1\r\n\r\n").data, "") << "a failed start leaves nothing listening";
}

TEST_F(Bridge, TokenOfStartIsCutTo79Bytes)
{
    crm_bridge_stop();
    std::string token = repeat("t", 100);
    // The 100-character token is kept to its first 79 characters.
    ASSERT_EQ(crm_bridge_start(port, kOrigins, token.c_str(), NULL, NULL), 0);
    EXPECT_EQ(get(port, "/status", kOrigin, bearer(repeat("t", 79))).status, 200);
    EXPECT_EQ(get(port, "/status", kOrigin, bearer(token)).status, 401);
}

TEST_F(Bridge, OriginsWithoutEntriesRefuseAllButPreflight)
{
    crm_bridge_stop();
    // A list of only blanks, commas and line breaks holds no origin. Requests get 403 while
    // preflights still get 200.
    ASSERT_EQ(crm_bridge_start(port, " , ,\r\n", kToken, NULL, NULL), 0);
    EXPECT_EQ(get(port, "/status").status, 403);
    EXPECT_EQ(curl_request(port, "OPTIONS", "/status", kOrigin, nullptr).status, 200);
    crm_bridge_stop();
    // None of these entries lets kOrigin or "null" in: the tab-led entry, a 200-character host, or
    // "null" itself.
    ASSERT_EQ(crm_bridge_start(port, ("\thttps://crm.example," + std::string("https://") + repeat("l", 200) + ",null").c_str(),
                               kToken, NULL, NULL), 0);
    EXPECT_EQ(get(port, "/status").status, 403) << "a tab-led entry never matches";
    EXPECT_EQ(get(port, "/status", "null").status, 403);
}

TEST_F(Bridge, StopWithAStuckSinkShutsClientsDownAndBlocksARestart)
{
    ASSERT_EQ(ws_open_ok("stuck", port).status, 101);
    // Manual-reset events, so entered stays signalled once set and block releases the sink for
    // good.
    rec.block = CreateEventW(NULL, TRUE, FALSE, NULL);
    rec.entered = CreateEventW(NULL, TRUE, FALSE, NULL);
    std::string auth = bearer();
    // The curl arguments are built here and sent with agent_send, which does not wait for the
    // reply as curl_request would. The sink stays blocked meanwhile.
    std::string args = "-s\n-i\n--max-time\n" + curl_limit() + "\n-X\nPOST\n-H\nOrigin: https://crm.example\n-H\nAuthorization: " + auth +
                       "\n--data-binary\n{\"cmd\":\"wait\"}\nhttp://127.0.0.1:" + std::to_string(port) + "/command";
    ASSERT_TRUE(agent_send("curl args=" + agent_base64(args)));
    ASSERT_EQ(WaitForSingleObject(rec.entered, STEP_LIMIT_MS), WAIT_OBJECT_0) << "the command never reached the sink";

    double t = now_ms();
    crm_bridge_stop();
    double took = now_ms() - t;
    // Stop waits about two seconds for the busy thread and then returns without it.
    EXPECT_GT(took, 1900.0) << "stop waits its time for the thread";
    // -3 is the start's answer while the old bridge thread is still running.
    EXPECT_EQ(crm_bridge_start(port, kOrigins, kToken, record_command, record_pair), -3) << "the old thread still runs";

    SetEvent(rec.block);
    agent_reply curl;
    ASSERT_TRUE(agent_poll(&curl, STEP_LIMIT_MS)) << "no reply once the sink returned";
    EXPECT_EQ(http_parse(curl.bytes("out")).body, "{\"ok\":true}");
    // block is cleared before its handle is closed, so a later command does not find a closed
    // handle in rec.
    HANDLE block = rec.block;
    rec.block = NULL;
    CloseHandle(block);
    CloseHandle(rec.entered);
    EXPECT_TRUE(ws_closed("stuck")) << "the page was cut off although the thread was busy";
    ws_drop("stuck");

    // The old thread ends once its request is answered: a start then serves.
    int32_t result = -3;
    // Starts are retried until the old thread has ended and the start no longer returns -3.
    EXPECT_TRUE(wait_for(STEP_LIMIT_MS, [&] {
        result = crm_bridge_start(port, kOrigins, kToken, record_command, record_pair);
        return result != -3;
    }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(get(port, "/status").status, 200);
}

TEST(BridgeDefaultPort, PortZeroServesOn47017)
{
    // Runs without the fixture, so no bridge holds 47017. Port 0 and, below, a negative port both
    // serve on 47017.
    EXPECT_EQ(crm_bridge_start(0, kOrigins, kToken, NULL, NULL), 0);
    EXPECT_EQ(crm_bridge_port(), 47017);
    EXPECT_EQ(get(47017, "/status").status, 200);
    crm_bridge_stop();
    EXPECT_EQ(crm_bridge_start(-5, kOrigins, kToken, NULL, NULL), 0);
    EXPECT_EQ(get(47017, "/status").status, 200);
    crm_bridge_stop();
}

}  // namespace
