// The pure steps of applying an account: cleaning the server texts, the decision taken
// before the stack is asked, the identity with its quoted name, and the dial-string URIs.
#include <gtest/gtest.h>
#include <string.h>
#include <string>

#include "engine/engine_account.h"

namespace {

account_config record(const char *user, const char *domain, int transport)
{
    account_config c;
    memset(&c, 0, sizeof c);
    strcpy(c.username, user);
    strcpy(c.domain, domain);
    c.transport = transport;
    return c;
}

} // namespace

TEST(EngineAccountRules, CleanDomainAndProxy)
{
    struct Row {
        const char *domain, *clean_domain, *proxy, *clean_proxy;
    };
    const Row rows[] = {
        {"  sip:pbx.example.com;transport=tcp", "pbx.example.com", "", ""},
        {"sips:pbx.example.com:5061", "pbx.example.com:5061", " \tproxy.example.com:5070 \t", "proxy.example.com:5070"},
        {"\tpbx.example.com/path", "pbx.example.com", "sip:edge.example.com;lr", "sip:edge.example.com;lr"},
        {"SIP:pbx.example.com", "SIP:pbx.example.com", "", ""}, // the prefix is compared in lower case only
        {"sip:;x", "", "", ""},
        {"pbx.example.com>junk", "pbx.example.com", "", ""},
        {"sip: pbx", "", "", ""}, // a blank right after the scheme ends the name
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.domain);
        account_config c = record("200", r.domain, TRANSPORT_UDP);
        strcpy(c.proxy, r.proxy);
        engine_account_clean(&c);
        EXPECT_STREQ(r.clean_domain, c.domain);
        EXPECT_STREQ(r.clean_proxy, c.proxy);
    }
}

// A record whose texts fill their whole fields without an end: each is cut at its last byte,
// and the identity made from it holds the name and the user part, nothing of the fields after
// them (the password).
TEST(EngineAccountRules, CleanEndsEveryText)
{
    account_config c;
    memset(&c, 0, sizeof c);
    struct Field {
        char *text;
        size_t size;
        char fill;
    };
    const Field fields[] = {
        {c.display_name, sizeof c.display_name, 'n'}, {c.username, sizeof c.username, 'u'},
        {c.auth_id, sizeof c.auth_id, 'a'},           {c.password, sizeof c.password, 'p'},
        {c.domain, sizeof c.domain, 'd'},             {c.proxy, sizeof c.proxy, 'x'},
        {c.stun, sizeof c.stun, 's'},
    };
    for (const Field &f : fields)
        memset(f.text, f.fill, f.size);
    engine_account_clean(&c);
    for (const Field &f : fields) {
        SCOPED_TRACE(f.fill);
        EXPECT_EQ(std::string(f.size - 1, f.fill), f.text);
    }
    char id[1024];
    engine_account_identity(&c, id, sizeof id);
    EXPECT_EQ("\"" + std::string(127, 'n') + "\" <sip:" + std::string(127, 'u') + "@" + std::string(255, 'd') + ">",
              std::string(id));
}

TEST(EngineAccountRules, DecisionBeforeTheStackIsAsked)
{
    struct Row {
        const char *user, *domain;
        int transport, tls_available, expected;
        const char *why;
    };
    const Row rows[] = {
        {"200", "pbx", TRANSPORT_UDP, 0, 0, "plain UDP"},
        {"200", "pbx", TRANSPORT_TLS, 1, 0, "TLS available"},
        {"200", "pbx", TRANSPORT_TLS, 0, -4, "TLS asked for, none created"},
        {"200", "pbx", 7, 1, -5, "transport outside 0-2"},
        {"200", "pbx", -1, 1, -5, "negative transport compared unsigned"},
        {"", "pbx", TRANSPORT_TLS, 0, -2, "empty user is decided before TLS"},
        {"200", "", TRANSPORT_UDP, 1, -2, "empty domain"},
        {"", "", 9, 0, -5, "bad transport is decided first"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        account_config c = record(r.user, r.domain, r.transport);
        EXPECT_EQ(r.expected, engine_account_decide(&c, r.tls_available));
    }
}

TEST(EngineAccountRules, IdentityQuotesTheDisplayName)
{
    struct Row {
        const char *name, *expected;
    };
    const Row rows[] = {
        {"", "<sip:200@pbx.example.com>"},
        {"Ann Lee", "\"Ann Lee\" <sip:200@pbx.example.com>"},
        {"Ann \"The Boss\" Lee", "\"Ann \\\"The Boss\\\" Lee\" <sip:200@pbx.example.com>"},
        {"back\\slash", "\"back\\\\slash\" <sip:200@pbx.example.com>"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        account_config c = record("200", "pbx.example.com", TRANSPORT_UDP);
        strcpy(c.display_name, r.name);
        char id[1024];
        engine_account_identity(&c, id, sizeof id);
        EXPECT_STREQ(r.expected, id);
    }

    // The longest fields, every name byte a quote: nothing is cut.
    account_config c = record("", "", TRANSPORT_UDP);
    memset(c.display_name, '"', sizeof c.display_name - 1);
    memset(c.username, 'u', sizeof c.username - 1);
    memset(c.domain, 'd', sizeof c.domain - 1);
    char id[1024];
    engine_account_identity(&c, id, sizeof id);
    std::string s(id);
    EXPECT_EQ(2 * 127 + 2 + 6 + 127 + 1 + 255 + 1, s.size());
    EXPECT_EQ('>', s.back());
}
