// The bridge's wire protocol as pure functions: origins, request reading and routing, query
// values and tokens, the pairing's answer, JSON texts and UTF-8, events and their ring,
// WebSocket frames, the system hash and random draw behind the upgrade and the tokens, and
// what the server does after a failed accept.

#include "crm_bridge/bridge_crypto.h"
#include "crm_bridge/bridge_events.h"
#include "crm_bridge/bridge_http.h"
#include "crm_bridge/bridge_json.h"
#include "crm_bridge/bridge_ws.h"
#include "crm_bridge/crm_bridge.h"
#include "support/ws_client_frame.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// Returns s repeated n times, to build the long inputs that reach the size limits.
std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

// Parses text into an origin list and returns its count entries as strings in order, so that
// tables can compare whole lists.
std::vector<std::string> origins_of(const std::string &text)
{
    crm_origin_list list;
    crm_bridge_origins_parse(text.c_str(), &list);
    return std::vector<std::string>(list.items, list.items + list.count);
}

TEST(CrmOrigins, ParseTable)
{
    std::string long_origin = "https://" + repeat("a", 192);        // 200 bytes
    std::string max_origin = "https://" + repeat("b", 151);         // 159 bytes
    // Entries are split at commas, CR and LF; spaces around an entry are trimmed but tabs are
    // kept; an entry over 159 bytes or equal to null is skipped whole, and only the first eight
    // entries are kept.
    struct row {
        std::string text;
        std::vector<std::string> expected;
        const char *why;
    } rows[] = {
        {"https://a.example,https://b.example\r\nhttps://c.example , https://d.example",
         {"https://a.example", "https://b.example", "https://c.example", "https://d.example"},
         "commas, CR LF and spaces around a comma"},
        {"1,2,3,4,5,6,7,8,9", {"1", "2", "3", "4", "5", "6", "7", "8"}, "only the first eight"},
        {long_origin + ",https://x.example", {"https://x.example"}, "an over-long entry is dropped, not cut"},
        {max_origin, {max_origin}, "159 bytes fit"},
        {"\thttps://t.example", {"\thttps://t.example"}, "a tab is not skipped"},
        {" , ,, \r\n ", {}, "only separators and spaces"},
        {"null,https://n.example, null ", {"https://n.example"}, "the null origin is never allowed"},
        {"", {}, "empty"},
    };
    for (const row &r : rows) EXPECT_EQ(origins_of(r.text), r.expected) << r.why;
    // An empty std::string and a NULL text both give an empty list with count 0.
    EXPECT_TRUE(origins_of(std::string()).empty());
    crm_origin_list list;
    crm_bridge_origins_parse(NULL, &list);
    EXPECT_EQ(list.count, 0);
}

TEST(CrmOrigins, WholeListOfTheApplicationIsRead)
{
    // Eight entries of 100 bytes fill 807 bytes: all of them count.
    std::string text;
    for (int i = 0; i < 8; i++) text += (i ? "," : "") + std::string("https://") + char('a' + i) + repeat("x", 91);
    ASSERT_EQ(text.size(), 807u);
    EXPECT_EQ(origins_of(text).size(), 8u);
    EXPECT_EQ(origins_of(text)[7].size(), 100u);

    // A piece that the 899-byte bound would cut is dropped whole.
    std::string filler = repeat("f", 150);
    // Five 150-byte fillers with their commas take 755 bytes, so the 158-byte last entry would end
    // at byte 913, past the bound; the fillers themselves are short enough to be kept.
    std::string cut = filler + "," + filler + "," + filler + "," + filler + "," + filler + "," + "https://" + repeat("c", 150);
    ASSERT_GT(cut.size(), 899u);
    std::vector<std::string> got = origins_of(cut);
    EXPECT_EQ(got.size(), 5u);
    std::string exact = repeat("e", 140) + ",https://last.example";
    exact = repeat("g", 899 - exact.size() - 1) + "," + exact;
    ASSERT_EQ(exact.size(), 899u);
    EXPECT_EQ(origins_of(exact + ",https://beyond.example").back(), "https://last.example");
}

TEST(CrmOrigins, AllowedIsByteForByte)
{
    // Matching is exact on every byte: a shorter origin, a longer one that starts with a listed
    // one, a case change, an empty string and NULL are all refused.
    crm_origin_list list;
    crm_bridge_origins_parse("https://crm.example,http://127.0.0.1:3000", &list);
    EXPECT_TRUE(crm_bridge_origin_allowed(&list, "http://127.0.0.1:3000"));
    EXPECT_FALSE(crm_bridge_origin_allowed(&list, "http://127.0.0.1:300"));
    EXPECT_FALSE(crm_bridge_origin_allowed(&list, "https://crm.example.evil.test"));
    EXPECT_FALSE(crm_bridge_origin_allowed(&list, "HTTPS://crm.example"));
    EXPECT_FALSE(crm_bridge_origin_allowed(&list, ""));
    EXPECT_FALSE(crm_bridge_origin_allowed(&list, NULL));
}

TEST(CrmHttp, HeaderGetTable)
{
    // The request has two Origin lines in different case, padded values, a tab value, a space
    // before a colon and a text line after the blank line, so the table can check which line the
    // lookup picks.
    const char *req = "GET /x HTTP/1.1\r\nHost: h\r\norigin:   https://a.example  \r\nOrigin: second\r\n"
                      "X-Tab:\tvalue\r\nAuthorization : spaced\r\n\r\nBody: not-a-header?";
    struct row {
        // Names match in any case and the first match wins; spaces after the colon are skipped but
        // a tab and trailing spaces are kept, and the value is cut to size - 1 bytes, so 8 gives
        // the 7 bytes https:/.
        const char *name;
        int size;
        const char *expected;
        const char *why;
    } rows[] = {
        {"Origin", 160, "https://a.example  ", "case ignored, first wins, trailing spaces stay"},
        {"ORIGIN", 8, "https:/", "cut to out_size - 1"},
        {"Origin", 1, "", "one-byte output"},
        {"X-Tab", 32, "\tvalue", "tabs after the colon stay"},
        {"Authorization", 32, "", "a space before the colon is another name"},
        {"GET /x HTTP/1.1", 32, "", "never the request line"},
        {"Missing", 32, "", "absent"},
        {"Body", 32, "not-a-header?", "any line after a CRLF is looked at"},
    };
    for (const row &r : rows) {
        // out is filled with Z first, so a result without its terminator would not compare equal
        // to the expected text.
        char out[200];
        memset(out, 'Z', sizeof out);
        crm_bridge_header_get(req, r.name, out, r.size);
        EXPECT_STREQ(out, r.expected) << r.why;
    }
}

TEST(CrmHttp, RequestLengthTable)
{
    // The result is the header block's length plus Content-Length once the blank line has arrived,
    // 0 before it: 17 bytes of request line, 19 of Content-Length: 5 and 2 of CRLF make 38, plus 5
    // is 43, though only 40 bytes have come; a negative length counts as no body and a huge one is
    // bounded by CRM_REQUEST_MAX.
    struct row {
        std::string data;
        int32_t expected;
        const char *why;
    } rows[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n", 0, "header block not ended"},
        {"GET / HTTP/1.1\r\n\r\n", 18, "no body"},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", 43, "body still coming"},
        {"POST / HTTP/1.1\r\ncontent-length:12\r\n\r\n", 50, "name in any case, no space"},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", CRM_REQUEST_MAX, "bounded by the buffer"},
        {"POST / HTTP/1.1\r\nContent-Length: -4\r\n\r\n", 39, "unreadable length is no body"},
        {"POST / HTTP/1.1\r\n\r\nContent-Length: 50\r\n", 19, "a body line is no header"},
        {std::string("GET /\0 HTTP/1.1\r\n\r\n", 19), 19, "a NUL byte does not hide the end"},
        {"", 0, "empty"},
    };
    for (const row &r : rows)
        EXPECT_EQ(crm_bridge_request_length(r.data.data(), (int32_t)r.data.size()), r.expected) << r.why;
}

TEST(CrmHttp, RequestParse)
{
    // Fields past their limits are handled two ways: a method over 7 bytes and an origin over 159
    // become empty rather than cut into another value, while the target is cut to 159 bytes and
    // the body to 2047.
    crm_request req;
    std::string text = "OPTIONSX /status HTTP/1.1\r\nOrigin: https://" + repeat("o", 160) + "\r\n\r\n";
    crm_bridge_request_parse(text.c_str(), &req);
    EXPECT_STREQ(req.method, "") << "a method longer than 7 bytes is not cut into a known one";
    EXPECT_STREQ(req.origin, "") << "an origin longer than 159 bytes is no origin";

    // A tab between method and target is skipped, and Upgrade: WebSocket sets the upgrade flag.
    text = "GET \t/" + repeat("t", 300) + "?a=1 HTTP/1.1\r\nUpgrade: WebSocket\r\n\r\n" + repeat("b", 3000);
    crm_bridge_request_parse(text.c_str(), &req);
    EXPECT_STREQ(req.method, "GET");
    EXPECT_EQ(strlen(req.target), 159u);
    EXPECT_EQ(strlen(req.body), 2047u);
    EXPECT_EQ(req.upgrade, 1);

    // path drops the query that target keeps; with the header name in lower case the upgrade flag
    // stays 0, though the header lookup itself ignores case.
    crm_bridge_request_parse("POST /command?x=1 HTTP/1.1\r\nupgrade: websocket\r\nAuthorization: Bearer t\r\n\r\n{}", &req);
    EXPECT_STREQ(req.path, "/command");
    EXPECT_STREQ(req.target, "/command?x=1");
    EXPECT_STREQ(req.authorization, "Bearer t");
    EXPECT_STREQ(req.body, "{}");
    EXPECT_EQ(req.upgrade, 0) << "only the two spellings of the header ask for an upgrade";

    // A request with no request line leaves method and target empty; one with only a method and no
    // line end still reads the method, with an empty body.
    crm_bridge_request_parse("\r\n\r\n", &req);
    EXPECT_STREQ(req.method, "");
    EXPECT_STREQ(req.target, "");
    crm_bridge_request_parse("GET", &req);
    EXPECT_STREQ(req.method, "GET");
    EXPECT_STREQ(req.body, "");
}

TEST(CrmHttp, RouteTable)
{
    crm_origin_list origins;
    crm_bridge_origins_parse("https://crm.example", &origins);
    const char *ok = "\r\nOrigin: https://crm.example\r\n\r\n";
    // An Upgrade header gives UPGRADE whatever the method, path or origin; OPTIONS is a preflight
    // without an origin; any other request without an allowed origin is forbidden, garbage
    // included; with one, method and path must match exactly, in case and without a trailing
    // slash, or the answer is NOT_FOUND.
    struct row {
        std::string text;
        crm_route expected;
    } rows[] = {
        {std::string("GET /status HTTP/1.1") + ok, CRM_ROUTE_STATUS},
        {std::string("GET /events?after=1 HTTP/1.1") + ok, CRM_ROUTE_EVENTS},
        {std::string("POST /command HTTP/1.1") + ok, CRM_ROUTE_COMMAND},
        {std::string("POST /pair HTTP/1.1") + ok, CRM_ROUTE_PAIR_POST},
        {std::string("GET /pair?code=X HTTP/1.1") + ok, CRM_ROUTE_PAIR_GET},
        {std::string("get /status HTTP/1.1") + ok, CRM_ROUTE_NOT_FOUND},
        {std::string("GET /status/ HTTP/1.1") + ok, CRM_ROUTE_NOT_FOUND},
        {std::string("POST /status HTTP/1.1") + ok, CRM_ROUTE_NOT_FOUND},
        {std::string("DELETE /pair HTTP/1.1") + ok, CRM_ROUTE_NOT_FOUND},
        {"OPTIONS /command HTTP/1.1\r\n\r\n", CRM_ROUTE_PREFLIGHT},
        {"GET /status HTTP/1.1\r\n\r\n", CRM_ROUTE_FORBIDDEN},
        {"POST /pair HTTP/1.1\r\nOrigin: https://other.example\r\n\r\n", CRM_ROUTE_FORBIDDEN},
        {"PUT /anything HTTP/1.1\r\nUpgrade: websocket\r\n\r\n", CRM_ROUTE_UPGRADE},
        {"garbage", CRM_ROUTE_FORBIDDEN},
    };
    for (const row &r : rows) {
        crm_request req;
        crm_bridge_request_parse(r.text.c_str(), &req);
        EXPECT_EQ(crm_bridge_route(&req, &origins), r.expected) << r.text;
    }
}

TEST(CrmHttp, QueryValues)
{
    // out holds 16 bytes, so a value is cut to 15; the result is 1 when the key is in the query
    // after the ? and 0, with out emptied, when it is not.
    char out[16];
    EXPECT_EQ(crm_bridge_query_get("/pair?code=ABC234&x=1", "code", out, sizeof out), 1);
    EXPECT_STREQ(out, "ABC234");
    EXPECT_EQ(crm_bridge_query_get("/pair?x=1&code=abc", "code", out, sizeof out), 1);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(crm_bridge_query_get("/pair?code=" "0123456789ABCDEFGHIJ", "code", out, sizeof out), 1);
    EXPECT_STREQ(out, "0123456789ABCDE");
    EXPECT_EQ(crm_bridge_query_get("/pair", "code", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(crm_bridge_query_get("/code=X?y=1", "code", out, sizeof out), 0) << "only the query counts";

    // after is read as a signed decimal: a leading + or - is taken, reading stops at the first
    // non-digit, no digits give 0, and values beyond the int32 range are clamped to 2147483647 or
    // -2147483648.
    struct row {
        const char *target;
        int32_t after;
    } rows[] = {
        {"/events?after=3", 3}, {"/events?after=x", 0}, {"/events", 0}, {"/events?after=-5", -5},
        {"/events?after=+7&z=1", 7}, {"/events?after=12abc", 12}, {"/events?after=99999999999", 2147483647},
        {"/events?after=-99999999999", -2147483647 - 1}, {"/events?after=", 0},
    };
    for (const row &r : rows) EXPECT_EQ(crm_bridge_query_after(r.target), r.after) << r.target;
}

TEST(CrmHttp, UpgradeTokenAndBearer)
{
    // The token is taken only from token= in the request line's query; one over 79 bytes gives an
    // empty result rather than its first 79 bytes, and a request with no line end is still read.
    char out[CRM_TOKEN_MAX + 1];
    crm_bridge_upgrade_token("GET /?token=abc&x=1 HTTP/1.1\r\n\r\n", out, sizeof out);
    EXPECT_STREQ(out, "abc");
    crm_bridge_upgrade_token("GET / HTTP/1.1\r\nX-Token: token=abc\r\n\r\n", out, sizeof out);
    EXPECT_STREQ(out, "") << "a token= in a header line does not count";
    std::string over = "GET /?token=" + repeat("a", 80) + " HTTP/1.1\r\n\r\n";
    crm_bridge_upgrade_token(over.c_str(), out, sizeof out);
    EXPECT_STREQ(out, "") << "a token longer than 79 bytes is not cut into a match";
    crm_bridge_upgrade_token("GET /?token=abc", out, sizeof out);
    EXPECT_STREQ(out, "abc");

    // The Bearer scheme is matched in any case and must be followed by a space; the result points
    // at the text after it, and anything else, NULL included, gives null.
    EXPECT_STREQ(crm_bridge_bearer_token("Bearer tok"), "tok");
    EXPECT_STREQ(crm_bridge_bearer_token("bEARER tok"), "tok");
    EXPECT_EQ(crm_bridge_bearer_token("Bearertok"), nullptr);
    EXPECT_EQ(crm_bridge_bearer_token("Basic tok"), nullptr);
    EXPECT_EQ(crm_bridge_bearer_token("Bear"), nullptr);
    EXPECT_EQ(crm_bridge_bearer_token(NULL), nullptr);

    // Tokens must match byte for byte and in length; two empty tokens never match, and a 300-byte
    // given token does not equal a 79-byte stored one that it starts with.
    EXPECT_TRUE(crm_bridge_token_equal("0123abcd", "0123abcd"));
    EXPECT_FALSE(crm_bridge_token_equal("0123ABCD", "0123abcd"));
    EXPECT_FALSE(crm_bridge_token_equal("0123abc", "0123abcd"));
    EXPECT_FALSE(crm_bridge_token_equal("0123abcde", "0123abcd"));
    EXPECT_FALSE(crm_bridge_token_equal("", ""));
    std::string long_given = repeat("z", 300);
    EXPECT_FALSE(crm_bridge_token_equal(long_given.c_str(), repeat("z", 79).c_str()));
}

// GET /pair's answer: the token only to the pending code asked from the origin that asked
// for it, and only for a while after the approval.
TEST(CrmHttp, PairAnswerTable)
{
    // paired was approved at 5000000 with a 32-character reply token; wiped is the same pairing
    // with that token emptied.
    const uint64_t paired_at = 5000000, window = CRM_PAIR_REPLY_MS;
    crm_pairing paired = {PAIRING_PAIRED, "ABC234", "https://crm.example", "0123456789abcdef0123456789abcdef", paired_at};
    crm_pairing denied = {PAIRING_DENIED, "ABC234", "https://crm.example", "", 0};
    crm_pairing pending = {PAIRING_PENDING, "ABC234", "https://crm.example", "", 0};
    crm_pairing wiped = paired;
    wiped.reply_token[0] = 0;
    crm_pairing none = {PAIRING_NONE, "", "", "", 0};
    const char *origin = "https://crm.example";
    // The token is answered only from paired_at up to but not including paired_at + window, so at
    // paired_at + window - 1 it is still given, while at paired_at + window or before paired_at
    // the answer is PENDING, as for a code never issued; code and origin must match exactly, and a
    // denial lasts only for its own code.
    struct row {
        const crm_pairing *pairing;
        const char *code;
        const char *origin;
        uint64_t now;
        crm_pair_answer answer;
        const char *why;
    } rows[] = {
        {&paired, "ABC234", origin, paired_at, CRM_PAIR_ANSWER_PAIRED, "at the approval"},
        {&paired, "ABC234", origin, paired_at + window - 1, CRM_PAIR_ANSWER_PAIRED, "the window's last moment"},
        {&paired, "ABC234", origin, paired_at + window, CRM_PAIR_ANSWER_PENDING, "the window is over: as an unknown code"},
        {&paired, "ABC234", origin, paired_at + 10 * window, CRM_PAIR_ANSWER_PENDING, "long after"},
        {&paired, "ABC234", origin, paired_at - 1, CRM_PAIR_ANSWER_PENDING, "a clock before the approval hands out nothing"},
        {&wiped, "ABC234", origin, paired_at, CRM_PAIR_ANSWER_PENDING, "a wiped reply token is never answered as paired"},
        {&paired, "abc234", origin, paired_at, CRM_PAIR_ANSWER_PENDING, "the code in lower case"},
        {&paired, "ABC23", origin, paired_at, CRM_PAIR_ANSWER_PENDING, "a prefix of the code"},
        {&paired, "ABC2345", origin, paired_at, CRM_PAIR_ANSWER_PENDING, "the code and more"},
        {&paired, "XBC234", origin, paired_at, CRM_PAIR_ANSWER_PENDING, "first byte differs"},
        {&paired, "", origin, paired_at, CRM_PAIR_ANSWER_PENDING, "no code"},
        {&paired, "ABC234", "https://other.example", paired_at, CRM_PAIR_ANSWER_PENDING, "another origin"},
        {&denied, "ABC234", origin, paired_at + 10 * window, CRM_PAIR_ANSWER_DENIED, "a denial carries no token: it stays"},
        {&denied, "ABC235", origin, 0, CRM_PAIR_ANSWER_PENDING, "a denial only for its own code"},
        {&pending, "ABC234", origin, 0, CRM_PAIR_ANSWER_PENDING, "still pending"},
        {&none, "", "", 0, CRM_PAIR_ANSWER_PENDING, "no pairing ever: an empty code matches nothing"},
    };
    for (const row &r : rows) EXPECT_EQ(crm_bridge_pair_answer(r.pairing, r.code, r.origin, r.now, window), r.answer) << r.why;
    // reply_live uses the same span and also needs a non-empty reply token.
    EXPECT_TRUE(crm_bridge_pair_reply_live(&paired, paired_at + window - 1, window));
    EXPECT_FALSE(crm_bridge_pair_reply_live(&paired, paired_at + window, window));
    EXPECT_FALSE(crm_bridge_pair_reply_live(&wiped, paired_at, window));
}

// The loop's expiry wipes the reply token only once its time is over: the bridge thread
// reads the clock before it takes the lock, so an approval may be stamped after the reading.
TEST(CrmHttp, PairReplyOverTable)
{
    // over is 1 only while a reply token remains and now has reached paired_at + window; with
    // paired_at 5000000, readings of 4999999 or 0 give 0, so the reply is kept.
    const uint64_t paired_at = 5000000, window = CRM_PAIR_REPLY_MS;
    crm_pairing paired = {PAIRING_PAIRED, "ABC234", "https://crm.example", "0123456789abcdef0123456789abcdef", paired_at};
    crm_pairing wiped = paired;
    wiped.reply_token[0] = 0;
    struct row {
        const crm_pairing *pairing;
        uint64_t now;
        int32_t over;
        const char *why;
    } rows[] = {
        {&paired, paired_at - 1, 0, "a reading one tick before the approval keeps the fresh reply (was wiped)"},
        {&paired, 0, 0, "a reading long before the approval keeps it too"},
        {&paired, paired_at, 0, "at the approval"},
        {&paired, paired_at + window - 1, 0, "the reply's last moment"},
        {&paired, paired_at + window, 1, "the reply's time is over"},
        {&paired, paired_at + 10 * window, 1, "long after"},
        {&wiped, paired_at + 10 * window, 0, "nothing left to wipe"},
    };
    for (const row &r : rows) EXPECT_EQ(crm_bridge_pair_reply_over(r.pairing, r.now, window), r.over) << r.why;
}

TEST(CrmHttp, ReplyHeader)
{
    // The length returned equals the text written; the header carries the access-control lines for
    // the given origin and closes the connection.
    char out[CRM_REPLY_HEADER_SIZE];
    int32_t len = crm_bridge_reply_header(401, "https://crm.example", 17, out, sizeof out);
    EXPECT_EQ(len, (int32_t)strlen(out));
    EXPECT_STREQ(out,
                 "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: 17\r\n"
                 "Access-Control-Allow-Origin: https://crm.example\r\nAccess-Control-Allow-Private-Network: true\r\n"
                 "Access-Control-Allow-Headers: Authorization, Content-Type\r\n"
                 "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\nConnection: close\r\n\r\n");
    // A sixth argument of 1 adds Cache-Control: no-store just before Connection, for a reply whose
    // body carries a token.
    crm_bridge_reply_header(200, "https://crm.example", 60, out, sizeof out, 1);
    EXPECT_NE(strstr(out, "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n"), nullptr) << "a body with a token";
    // With an empty origin no Access-Control-Allow-Origin line is written.
    crm_bridge_reply_header(403, "", 0, out, sizeof out);
    EXPECT_EQ(strstr(out, "Allow-Origin"), nullptr);
    EXPECT_EQ(strncmp(out, "HTTP/1.1 403 Forbidden\r\n", 24), 0);
    struct row {
        int32_t status;
        const char *line;
    } rows[] = {{200, "HTTP/1.1 200 OK\r\n"}, {404, "HTTP/1.1 404 Not Found\r\n"}, {400, "HTTP/1.1 400 Bad Request\r\n"},
                {500, "HTTP/1.1 500 Bad Request\r\n"}};
    for (const row &r : rows) {
        crm_bridge_reply_header(r.status, NULL, 0, out, sizeof out);
        EXPECT_EQ(strncmp(out, r.line, strlen(r.line)), 0) << r.status;
    }
}

// The buffer is one byte longer than the size passed and filled with Z; the result is read up to
// its first NUL.
std::string escaped(const std::string &text, int size)
{
    std::vector<char> out(size + 1, 'Z');
    crm_bridge_json_escape(text.c_str(), out.data(), size);
    return out.data();
}

TEST(CrmJson, EscapeTable)
{
    // Quote and backslash gain a backslash, a tab becomes a space, and output is cut to size - 1
    // bytes, never ending on a lone backslash or inside a character: 99 bytes hold 49 escaped
    // quotes, as a 50th would need 100. Each invalid byte becomes one ?, so the overlong pair, the
    // surrogate's three bytes and the four above U+10FFFF give nine.
    struct row {
        std::string text;
        int size;
        std::string expected;
        const char *why;
    } rows[] = {
        {"a\"b\\c\td", 100, "a\\\"b\\\\c d", "quote, backslash, tab"},
        {repeat("n", 120), 100, repeat("n", 99), "cut to 99"},
        {repeat("\"", 60), 100, repeat("\\\"", 49), "no lone backslash at the end"},
        {"Zo\xC3\xAB M\xC3\xBCller", 100, "Zo\xC3\xAB M\xC3\xBCller", "UTF-8 passes"},
        {"ab\xC3\xAB", 4, "ab", "a character that does not fit whole is left out"},
        {"\xF0\x9F\x93\x9E" "x", 5, "\xF0\x9F\x93\x9E", "four-byte character"},
        {"a\xFF" "b\x80", 100, "a?b?", "stray bytes"},
        {"\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80", 100, "?????????", "overlong, surrogate, above U+10FFFF"},
        {"\xE2\x82", 100, "??", "truncated sequence at the end"},
        {"\x7F", 100, "\x7F", "DEL passes"},
        {"abc", 1, "", "one-byte output"},
        {"", 10, "", "empty"},
    };
    for (const row &r : rows) EXPECT_EQ(escaped(r.text, r.size), r.expected) << r.why;
    // A NULL text gives an empty string.
    char out[4] = "zz";
    crm_bridge_json_escape(NULL, out, sizeof out);
    EXPECT_STREQ(out, "");
}

// Uses the same Z-filled buffer as escaped, read up to its first NUL.
std::string field(const std::string &json, const char *key, int size)
{
    std::vector<char> out(size + 1, 'Z');
    crm_bridge_json_get_string(json.c_str(), key, out.data(), size);
    return out.data();
}

TEST(CrmJson, GetStringTable)
{
    // The key is found as quoted text anywhere, inside a value too, and its value is the next
    // string after it whatever lies between; a backslash is dropped and the byte after it kept as
    // is, so \n gives n; output is cut to size - 1 bytes, never inside a character, and invalid
    // bytes become ?.
    struct row {
        std::string json;
        const char *key;
        int size;
        std::string expected;
        const char *why;
    } rows[] = {
        {"{\"number\":\"12\\\"3\"}", "number", 80, "12\"3", "escaped quote kept, backslash dropped"},
        {"{\"cmd\":7,\"number\":\"5\"}", "cmd", 16, "number", "a non-string value takes the next string"},
        {"{\"cmd\":\"" + repeat("w", 20) + "\"}", "cmd", 16, repeat("w", 15), "cut to 15"},
        {"{\"a\":\"x\\n\\\\y\"}", "a", 16, "xn\\y", "no escape sequence is decoded"},
        {"{\"a\":\"x\\", "a", 16, "x\\", "a backslash that ends the text stays"},
        {"{\"a\":\"unterminated", "a", 16, "unterminated", "the value runs to the end"},
        {"{\"b\":\"a\",\"a\":\"v\"}", "a", 16, "a", "the key is found inside a value too"},
        {"{\"a\":\"\xC3\xA9\xC3\xA9\"}", "a", 4, "\xC3\xA9", "never ends inside a character"},
        {"{\"a\":\"\\\xC3\xA9\"}", "a", 8, "\xC3\xA9", "an escaped lead byte still forms its character"},
        {"{\"a\":\"x\xFFy\xC3\"}", "a", 16, "x?y?", "invalid bytes become ?"},
        {"{\"a\" \"b\"}", "a", 16, "b", "no colon needed"},
        {"{\"a\":1}", "a", 16, "", "no string after the key"},
        {"{\"ab\":\"v\"}", "a", 16, "", "absent"},
        {"{\"a\":\"v\"}", "a", 1, "", "one-byte output"},
    };
    for (const row &r : rows) EXPECT_EQ(field(r.json, r.key, r.size), r.expected) << r.why;
}

TEST(CrmJson, CommandParse)
{
    // Each field is read with the string reader; on is 1 only for true or 1 after the exact key
    // "on", and 0 for a quoted "true", false or no value; the row with a second object shows the
    // value is looked for past the first closing brace.
    crm_command c;
    crm_bridge_command_parse("{\"cmd\":\"dial\",\"number\":\"+49 30 1\",\"crm_ref\":\"r-1\",\"digits\":\"12#\"}", &c);
    EXPECT_STREQ(c.cmd, "dial");
    EXPECT_STREQ(c.number, "+49 30 1");
    EXPECT_STREQ(c.crm_ref, "r-1");
    EXPECT_STREQ(c.digits, "12#");
    EXPECT_EQ(c.on, 0);
    struct row {
        const char *json;
        int32_t on;
    } rows[] = {
        {"{\"cmd\":\"mute\",\"on\":true}", 1}, {"{\"on\" :   1}", 1}, {"{\"on\":false}", 0}, {"{\"on\":\"true\"}", 0},
        {"{\"on\"}", 0}, {"{\"on\"} {\"x\":1}", 1}, {"{\"ON\":true}", 0}, {"", 0},
    };
    for (const row &r : rows) {
        crm_bridge_command_parse(r.json, &c);
        EXPECT_EQ(c.on, r.on) << r.json;
    }
    // A NULL text leaves cmd empty.
    crm_bridge_command_parse(NULL, &c);
    EXPECT_STREQ(c.cmd, "");
}

// A POST /command is run only on a body that came whole: one cut by the 2047 bytes kept,
// or short of its Content-Length (answered at the deadline, on a full buffer or at the
// client's end), could run another command.
TEST(CrmJson, CommandBodyWholeTable)
{
    // A body is whole when the header block has ended, the bytes after it reach Content-Length,
    // that length is at most 2047 and the body has no NUL; more bytes than announced still count
    // as whole, and without Content-Length whatever came is taken; the short row cuts ten bytes of
    // the 24-byte mute body, losing its on field.
    const std::string head = "POST /command HTTP/1.1\r\nContent-Length: ";
    const std::string mute = "{\"cmd\":\"mute\",\"on\":true}";
    struct row {
        std::string data;
        int32_t whole;
        const char *why;
    } rows[] = {
        {head + std::to_string(mute.size()) + "\r\n\r\n" + mute, 1, "as long as announced"},
        {head + std::to_string(mute.size()) + "\r\n\r\n" + mute.substr(0, mute.size() - 10), 0,
         "short of its Content-Length: the mute would read as an unmute"},
        {head + "2\r\n\r\n" + mute, 1, "more than announced: all of it is read"},
        {"POST /command HTTP/1.1\r\n\r\n" + mute, 1, "no Content-Length"},
        {head + "2047\r\n\r\n" + repeat("x", 2047), 1, "2047 bytes fit"},
        {head + "2048\r\n\r\n" + repeat("x", 2048), 0, "2048 bytes would be cut"},
        {head + "20000\r\n\r\n" + repeat("x", 8000), 0, "cut by the request buffer"},
        {head + "99999999999\r\n\r\n" + mute, 0, "a huge Content-Length"},
        {head + "24\r\n" + mute, 0, "the header block never ended"},
        {head + "5\r\n\r\n" + std::string("{\"a\0\"}", 6), 0, "a NUL byte would end the text read"},
        {"", 0, "empty"},
    };
    for (const row &r : rows)
        EXPECT_EQ(crm_bridge_command_body_whole(r.data.data(), (int32_t)r.data.size()), r.whole) << r.why;
}

// A number, reference or digits that would be cut refuse the command: a cut number dials
// another number. The command word may be cut.
TEST(CrmJson, CommandFieldsThatDoNotFit)
{
    // The result is 0 when the fields fit and -1 when number, crm_ref or digits would be cut:
    // number and crm_ref hold 79 bytes and digits 31, counted after escapes are removed, so 79
    // escaped quotes fit, while 78 digits and the two-byte é make 80 and do not; +4930, 75 spaces
    // and 1 make 81 bytes.
    std::string e_acute = "\xC3\xA9";
    struct row {
        std::string json;
        int32_t result;
        const char *why;
    } rows[] = {
        {"{\"cmd\":\"dial\",\"number\":\"" + repeat("1", 79) + "\"}", 0, "79 bytes fit"},
        {"{\"cmd\":\"dial\",\"number\":\"+4930" + repeat(" ", 75) + "1\"}", -1, "padded with blanks: 81 bytes"},
        {"{\"cmd\":\"dial\",\"number\":\"" + repeat("\\\"", 79) + "\"}", 0, "escapes count once"},
        {"{\"cmd\":\"dial\",\"number\":\"" + repeat("1", 78) + e_acute + "\"}", -1, "a character that does not fit whole"},
        {"{\"cmd\":\"dial\",\"crm_ref\":\"" + repeat("r", 80) + "\"}", -1, "crm_ref of 80 bytes"},
        {"{\"cmd\":\"dtmf\",\"digits\":\"" + repeat("1", 31) + "\"}", 0, "31 digits fit"},
        {"{\"cmd\":\"dtmf\",\"digits\":\"" + repeat("1", 32) + "\"}", -1, "32 digits"},
        {"{\"cmd\":\"" + repeat("w", 20) + "\"}", 0, "a long command word is cut, not refused"},
    };
    crm_command c;
    for (const row &r : rows) EXPECT_EQ(crm_bridge_command_parse(r.json.c_str(), &c), r.result) << r.why;
}

TEST(CrmEvents, FormatTable)
{
    // Fields come in a fixed order with duration and sip_code as bare numbers; the name's quote
    // and backslash are escaped and its tab becomes a space.
    char out[CRM_EVENT_TEXT_MAX + 1];
    int32_t len = crm_bridge_event_format("ended", "r-1", "+4930", "A \"B\"\\\t", "in", 42, 486, "busy", out, sizeof out);
    EXPECT_EQ(len, (int32_t)strlen(out));
    EXPECT_STREQ(out, "{\"event\":\"ended\",\"crm_ref\":\"r-1\",\"number\":\"+4930\",\"duration\":42,\"sip_code\":486,"
                      "\"status\":\"busy\",\"direction\":\"in\",\"name\":\"A \\\"B\\\"\\\\ \"}");
    // direction is in only for exactly in; any other text, NULL included, gives out.
    const char *directions[] = {"IN", "incoming", "", NULL, "out"};
    for (const char *d : directions) {
        crm_bridge_event_format("x", "", "", "", d, 0, 0, "", out, sizeof out);
        EXPECT_NE(strstr(out, "\"direction\":\"out\""), nullptr) << (d ? d : "null");
    }
    // NULL strings are written as empty values.
    crm_bridge_event_format(NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, out, sizeof out);
    EXPECT_STREQ(out, "{\"event\":\"\",\"crm_ref\":\"\",\"number\":\"\",\"duration\":0,\"sip_code\":0,\"status\":\"\","
                      "\"direction\":\"out\",\"name\":\"\"}");
    // 300 quotes in every text field and INT_MIN numbers give the longest result, which must still
    // fit CRM_EVENT_TEXT_MAX.
    std::string q = repeat("\"", 300);
    len = crm_bridge_event_format(q.c_str(), q.c_str(), q.c_str(), q.c_str(), "out", -2147483647 - 1, -2147483647 - 1,
                                  q.c_str(), out, sizeof out);
    EXPECT_LE(len, CRM_EVENT_TEXT_MAX) << "the largest event fits its record";
    EXPECT_EQ(len, (int32_t)strlen(out));
}

// Lists into a reply-sized buffer and checks that the returned length matches the text written.
std::string listing(const crm_event_ring &ring, int32_t after)
{
    std::vector<char> out(CRM_EVENTS_REPLY_SIZE);
    int32_t len = crm_bridge_events_list(&ring, after, out.data(), (int32_t)out.size());
    EXPECT_EQ(len, (int32_t)strlen(out.data()));
    return out.data();
}

TEST(CrmEvents, RingAndListing)
{
    // The ring is zeroed to start empty; sequence numbers begin at 1, and put returns each event's
    // number.
    static crm_event_ring ring;
    memset(&ring, 0, sizeof ring);
    EXPECT_EQ(listing(ring, 0), "{\"events\":[],\"last\":0}");
    for (int i = 1; i <= 5; i++) EXPECT_EQ(crm_bridge_ring_put(&ring, ("{\"n\":" + std::to_string(i) + "}").c_str()), i);
    EXPECT_EQ(ring.slots[0].seq, 1);
    // after selects events with a higher number; a negative after lists all of them like 0, and an
    // after at or past the newest lists none but still reports last.
    EXPECT_EQ(listing(ring, 3), "{\"events\":[{\"n\":4},{\"n\":5}],\"last\":5}");
    EXPECT_EQ(listing(ring, -1), listing(ring, 0));
    EXPECT_EQ(listing(ring, 5), "{\"events\":[],\"last\":5}");
    EXPECT_EQ(listing(ring, 900), "{\"events\":[],\"last\":5}") << "a last below after tells of a restart";
    EXPECT_EQ(listing(ring, 2147483647), "{\"events\":[],\"last\":5}");

    for (int i = 6; i <= 50; i++) crm_bridge_ring_put(&ring, ("{\"n\":" + std::to_string(i) + "}").c_str());
    // Event 49 lands in slot 0, so the ring holds 48 events: after 50 puts, events 3 to 50 remain
    // and a full listing starts at 3.
    EXPECT_EQ(ring.slots[0].seq, 49) << "the 49th event overwrites slot 0";
    std::string all = listing(ring, 0);
    std::string expected = "{\"events\":[";
    for (int i = 3; i <= 50; i++) expected += (i > 3 ? "," : "") + ("{\"n\":" + std::to_string(i) + "}");
    EXPECT_EQ(all, expected + "],\"last\":50}");

    char big[CRM_EVENT_TEXT_MAX + 1];
    std::string q = repeat("\"", 300);
    crm_bridge_event_format(q.c_str(), q.c_str(), q.c_str(), q.c_str(), "out", 0, 0, q.c_str(), big, sizeof big);
    for (int i = 0; i < 48; i++) crm_bridge_ring_put(&ring, big);
    std::string full = listing(ring, 0);
    // The listing is the 11 bytes of {"events":[, 48 events, 47 commas and the 12 bytes of
    // ],"last":98}; 50 earlier puts plus 48 make last 98, and the reply buffer holds a full ring
    // of the largest events.
    EXPECT_EQ(full.size(), 11 + 48 * strlen(big) + 47 + 12u) << "48 of the largest events are all listed";
    EXPECT_EQ(full.substr(full.size() - 12), "],\"last\":98}");
}

// Parses one frame and returns the bytes it took, 0 when more are needed, or -1 when the frame is
// refused.
int32_t parse(const std::string &data, crm_ws_frame *frame)
{
    return crm_bridge_ws_frame_parse((const unsigned char *)data.data(), (int32_t)data.size(), frame);
}

TEST(CrmWebSocket, FrameParseTable)
{
    static crm_ws_frame frame;
    // Client frames are masked: 2 header bytes, a 4-byte mask key and the payload, and the whole
    // text frame is taken.
    std::string text = ws_client_frame(1, "{\"cmd\":\"hangup\"}");
    ASSERT_EQ(parse(text, &frame), (int32_t)text.size());
    EXPECT_EQ(frame.opcode, 1);
    EXPECT_EQ(std::string((char *)frame.payload), "{\"cmd\":\"hangup\"}");

    std::string two = text + ws_client_frame(9, "hi");
    EXPECT_EQ(parse(two, &frame), (int32_t)text.size()) << "the first of two frames";
    // A 2047-byte payload needs the 16-bit extended length, so the frame has 2 + 2 + 4 = 8 bytes
    // before its payload.
    std::string largest = ws_client_frame(1, repeat("p", 2047));
    EXPECT_EQ(parse(largest, &frame), 2047 + 8);
    EXPECT_EQ(frame.length, 2047);

    // Short input gives 0 so the caller waits for more; unmasked frames, payloads over 2047, the
    // 64-bit length form, reserved opcodes or bits, and control frames over 125 bytes or without
    // FIN give -1; a fragmented text frame of one byte is taken as 2 + 4 + 1 = 7 bytes.
    struct row {
        std::string data;
        int32_t expected;
        const char *why;
    } rows[] = {
        {"", 0, "nothing"},
        {text.substr(0, 1), 0, "one byte"},
        {text.substr(0, 5), 0, "no whole mask key"},
        {text.substr(0, text.size() - 1), 0, "payload short"},
        {largest.substr(0, 3), 0, "extended length not whole"},
        {ws_client_frame(1, "x", true, false), -1, "unmasked"},
        {ws_client_frame(1, repeat("p", 2048)), -1, "payload above 2047"},
        {std::string("\x81\xFF") + std::string(12, '\0'), -1, "64-bit length"},
        {ws_client_frame(3, "x"), -1, "reserved data opcode"},
        {ws_client_frame(0xB, "x"), -1, "reserved control opcode"},
        {std::string(1, (char)0xC1) + ws_client_frame(1, "x").substr(1), -1, "reserved bit"},
        {ws_client_frame(9, repeat("p", 126)), -1, "control frame above 125"},
        {ws_client_frame(9, "x", false), -1, "fragmented control frame"},
        {ws_client_frame(1, "x", false), 7, "fragmented text is taken as it is"},
        {ws_client_frame(2, ""), 6, "empty binary"},
    };
    for (const row &r : rows) EXPECT_EQ(parse(r.data, &frame), r.expected) << r.why;
}

TEST(CrmWebSocket, FrameBuildAndBase64)
{
    // Server frames carry no mask; up to 125 bytes the length sits in the second byte, so 125
    // bytes make 127, while 126 bytes take the 126 marker and a two-byte big-endian length, making
    // 130; 0x81 and 0x8A are FIN with opcode 1 and 10.
    unsigned char out[70000];
    std::string p125 = repeat("a", 125), p126 = repeat("b", 126);
    EXPECT_EQ(crm_bridge_ws_frame_build(1, p125.c_str(), 125, out, sizeof out), 127);
    EXPECT_EQ(out[0], 0x81);
    EXPECT_EQ(out[1], 125);
    EXPECT_EQ(crm_bridge_ws_frame_build(1, p126.c_str(), 126, out, sizeof out), 130);
    EXPECT_EQ(out[1], 126);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 126);
    EXPECT_EQ(crm_bridge_ws_frame_build(10, "", 0, out, sizeof out), 2);
    EXPECT_EQ(out[0], 0x8A);
    // A 129-byte buffer cannot hold the 130-byte frame, and 65536 bytes is past the 16-bit length
    // the builder writes; both give -1.
    EXPECT_EQ(crm_bridge_ws_frame_build(1, p126.c_str(), 126, out, 129), -1);
    std::string huge = repeat("h", 65536);
    EXPECT_EQ(crm_bridge_ws_frame_build(1, huge.c_str(), 65536, out, sizeof out), -1);

    // Encoding returns the text's length and pads with = to a multiple of four characters.
    const char *vectors[][2] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                                {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (auto &v : vectors) {
        char b64[16];
        EXPECT_EQ(crm_bridge_base64_encode((const unsigned char *)v[0], (int32_t)strlen(v[0]), b64, sizeof b64),
                  (int32_t)strlen(v[1]));
        EXPECT_STREQ(b64, v[1]);
    }
    // A 4-byte buffer cannot hold the four characters for foo and their NUL, so encoding gives -1.
    char small[4];
    EXPECT_EQ(crm_bridge_base64_encode((const unsigned char *)"foo", 3, small, sizeof small), -1);
}

TEST(CrmCrypto, SystemHashAndRandom)
{
    // crm_bridge_sha1 returns 0 on success and writes a 20-byte digest, compared here with the
    // fixed digest of abc.
    unsigned char digest[20];
    ASSERT_EQ(crm_bridge_sha1("abc", 3, digest), 0);
    const unsigned char abc[20] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                   0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    EXPECT_EQ(memcmp(digest, abc, 20), 0);

    // A token is 32 lowercase hex characters and a NUL, hence 33 bytes; two draws are expected to
    // differ.
    char a[33], b[33];
    ASSERT_EQ(crm_bridge_token_generate(a), 0);
    ASSERT_EQ(crm_bridge_token_generate(b), 0);
    EXPECT_EQ(strlen(a), 32u);
    EXPECT_EQ(strspn(a, "0123456789abcdef"), 32u);
    EXPECT_STRNE(a, b);
}

// After a failed accept: a connection its peer reset or gave up before it was taken must not
// idle the listener (a local program resetting connections would fill the backlog), while a
// failure that may persist must not spin the loop.
TEST(CrmServer, AcceptFailureTable)
{
    // Only WSAEWOULDBLOCK waits and only the two peer-side failures go straight on to the next
    // accept; every other code, -1 included, backs off.
    struct row {
        int32_t error;
        crm_accept_next next;
        const char *why;
    } rows[] = {
        {WSAEWOULDBLOCK, CRM_ACCEPT_WAIT, "nothing waiting"},
        {WSAECONNRESET, CRM_ACCEPT_NEXT, "reset by its peer before it was taken"},
        {WSAECONNABORTED, CRM_ACCEPT_NEXT, "abandoned by its peer"},
        {WSAEMFILE, CRM_ACCEPT_BACK_OFF, "out of sockets"},
        {WSAENOBUFS, CRM_ACCEPT_BACK_OFF, "out of buffer space"},
        {WSAENETDOWN, CRM_ACCEPT_BACK_OFF, "the network is down"},
        {WSAEINVAL, CRM_ACCEPT_BACK_OFF, "not listening"},
        {WSAENOTSOCK, CRM_ACCEPT_BACK_OFF, "no socket"},
        {WSANOTINITIALISED, CRM_ACCEPT_BACK_OFF, "no sockets layer"},
        {WSAEINTR, CRM_ACCEPT_BACK_OFF, "interrupted"},
        {-1, CRM_ACCEPT_BACK_OFF, "a failure without a code"},
    };
    for (const row &r : rows) EXPECT_EQ(crm_bridge_accept_failed(r.error), r.next) << r.why;
}

}  // namespace
