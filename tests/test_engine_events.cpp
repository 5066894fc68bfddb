// The engine's event texts: the name-address parser that fills number and name.
#include <gtest/gtest.h>
#include <string>

#include "engine/engine.h"

TEST(EngineEvents, ParseNameAddr)
{
    struct Row {
        std::string text;
        const char *name;
        const char *number;
    };
    const Row rows[] = {
        {"\"Ann Lee\" <sip:+4930123@sip.example.com;transport=tcp>", "Ann Lee", "+4930123"},
        {"<sip:sip.example.com:5070;lr>", "", "sip.example.com:5070"},
        {"Ann <sip:200@host>", "", "200"}, // an unquoted display name is not taken
        {"sips:300@secure.example", "", "300"},
        {"<sip:@host>", "", ""},
        {"+49 30 123", "", "+49 30 123"}, // no scheme: the whole text
        {"\"only one quote <sip:1@h>", "", "1"},
        {"\"\" <sip:2@h>", "", "2"},
        {"", "", ""},
        {"<sip:user:secret@host>", "", "user:secret@host"}, // ":" ends the user scan first
        // The number comes from the URI alone, never from the display name.
        {"\"Bank sip:112@\" <sip:555@bank.example>", "Bank sip:112@", "555"},
        {"Bank sip:112@", "", "Bank sip:112@"}, // no URI of its own: the whole text
        {"\"a <sip:9@x>\" <sip:7@h>", "a <sip:9@x>", "7"}, // a "<" inside the quotes
        {"\"say \\\"sip:1@x\\\"\" <sip:8@h>", "say \\\"sip:1@x\\\"", "8"}, // quoted pairs
        {"\"Ann\" sip:42@h", "Ann", "42"},
        {"\"Ann\" <tel:+4930123>", "Ann", "tel:+4930123"},
        {"<sip:3@h", "", "3"}, // no closing bracket
        {"<>", "", ""},
        {"\"\"\"<sip:4@h>", "", "4"}, // a third quote is never closed: an ordinary byte
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        char name[128], number[256];
        int len = engine_parse_name_addr(r.text.c_str(), name, number);
        EXPECT_STREQ(r.name, name);
        EXPECT_STREQ(r.number, number);
        EXPECT_EQ((int)strlen(r.number), len);
    }
}

TEST(EngineEvents, ParseNameAddrCutsToFields)
{
    char name[128], number[256];
    std::string long_name = "\"" + std::string(200, 'n') + "\" <sip:1@h>";
    engine_parse_name_addr(long_name.c_str(), name, number);
    EXPECT_EQ(std::string(127, 'n'), name);
    std::string long_user = "<sip:" + std::string(400, '5') + "@h>";
    EXPECT_EQ(255, engine_parse_name_addr(long_user.c_str(), name, number));
    std::string no_scheme(400, '7');
    EXPECT_EQ(255, engine_parse_name_addr(no_scheme.c_str(), name, number));
    EXPECT_EQ(0, engine_parse_name_addr(nullptr, name, number));
}
