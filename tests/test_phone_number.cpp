// Number normalisation, link parsing and the match key: tables of typed, received and
// hostile input, and the argument checks of each function.

#include "numbers/phone_number.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {

struct normalize_case {
    std::string text;
    int32_t out_size;
    const char* expected;  // null: rejected
};

std::string digits(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) s += (char)('0' + i % 10);
    return s;
}

void expect_rejected_or(const char* label, int32_t result, const char* out, const char* expected)
{
    if (expected == nullptr) {
        EXPECT_EQ(result, -1) << label;
        EXPECT_STREQ(out, "") << label;
    } else {
        EXPECT_EQ(result, (int32_t)strlen(expected)) << label;
        EXPECT_STREQ(out, expected) << label;
    }
}

TEST(PhoneNumberNormalize, Table)
{
    const normalize_case cases[] = {
        {"", 33, nullptr},
        {" \t  ", 33, nullptr},
        {"+", 33, nullptr},
        {" \t+", 33, nullptr},
        {"()-./", 33, nullptr},
        {" +12", 33, "+12"},
        {"12+3", 33, nullptr},
        {"++1", 33, nullptr},
        {"(+27) 12", 33, "+2712"},
        {"(099) 999-99.99 / 9", 33, "09999999999"},
        {"*123#", 33, "*123#"},
        {"0\t1 2", 33, "012"},
        {"12a", 33, nullptr},
        {"0123\x01", 33, nullptr},
        {"0123\x7F", 33, nullptr},
        {"012\xC3\xA9", 33, nullptr},
        {"\xEF\xBC\x91", 33, nullptr},
        {"0123,4", 33, nullptr},
        {digits(32), 33, "01234567890123456789012345678901"},
        {digits(33), 33, nullptr},
        // the 32-byte limit holds whatever room the caller gives
        {digits(33), 80, nullptr},
        {"+" + digits(31), 33, "+0123456789012345678901234567890"},
        {"+" + digits(32), 80, nullptr},
        {"1", 2, "1"},
        {"12", 2, nullptr},
        {"+1", 2, nullptr},
        {"123", 4, "123"},
        {"1234", 4, nullptr},
        // separators between the digits do not count towards the limit
        {"0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1", 33,
         "01234567890123456789012345678901"},
    };
    for (const normalize_case& c : cases) {
        char out[80];
        memset(out, 'X', sizeof out);
        int32_t result = phone_number_normalize(c.text.c_str(), out, c.out_size);
        expect_rejected_or(c.text.c_str(), result, out, c.expected);
    }
}

TEST(PhoneNumberNormalize, BadArgumentsLeaveOutUntouched)
{
    char out[8];
    memset(out, 'X', sizeof out);
    EXPECT_EQ(phone_number_normalize("0123", nullptr, 33), -1);
    EXPECT_EQ(phone_number_normalize(nullptr, out, 8), -1);
    EXPECT_EQ(phone_number_normalize("0123", out, 1), -1);
    EXPECT_EQ(phone_number_normalize("0123", out, 0), -1);
    EXPECT_EQ(phone_number_normalize("0123", out, -5), -1);
    for (char c : out) EXPECT_EQ(c, 'X');
}

TEST(PhoneNumberNormalize, InPlace)
{
    char buffer[33] = " (012) 345";
    EXPECT_EQ(phone_number_normalize(buffer, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "012345");
}

struct link_case {
    std::string link;
    int32_t out_size;
    const char* expected;  // null: rejected
};

TEST(PhoneLinkParse, Table)
{
    const link_case cases[] = {
        {"tel:0123", 33, "0123"},
        {"TEL:01%202", 33, "012"},
        {"callto://0123", 33, "0123"},
        {"sip:0123@host;user=phone", 33, "0123"},
        {"sips:0123", 33, "0123"},
        {"SiPs:0123", 33, "0123"},
        {"tel:%2B27%2082%20555", 33, "+2782555"},
        {"tel:+27-82-555?call", 33, "+2782555"},
        {"tel:0123%40host", 33, "0123"},
        {"tel:0123%2c55", 33, "0123"},
        {"tel:0123/", 33, "0123"},
        {"tel:0123 ", 33, "0123"},
        {"tel:0123/ / ", 33, "0123"},
        {"  \"tel:0123", 33, "0123"},
        {"tel:%2a21%23", 33, "*21#"},
        {"tel:", 33, nullptr},
        {"tel:///", 33, nullptr},
        {"tel:%2B", 33, nullptr},
        {"tel:1%", 33, nullptr},
        {"tel:1%4", 33, nullptr},
        {"tel:%G1", 33, nullptr},
        {"tel:%%31", 33, nullptr},
        {"mailto:0123", 33, nullptr},
        {"tel0123", 33, nullptr},
        {"te", 33, nullptr},
        {" 0123", 33, nullptr},
        {"sip:alice@host", 33, nullptr},
        {"\"tel:0123\"", 33, nullptr},
        {"tel:01%0023", 33, nullptr},
        {"tel:0123%0A", 33, nullptr},
        {"tel:0123\t", 33, nullptr},
        {"tel:0123\x1b", 33, nullptr},
        {"tel:0123%22", 33, nullptr},
        {"tel:01%C3%A9", 33, nullptr},
        // a control byte after the cut still rejects: the check comes before the cut
        {"tel:0123;a=%01", 33, nullptr},
        {"tel:" + digits(33), 80, nullptr},
        {"tel:12", 2, nullptr},
        {"tel:1", 2, "1"},
        // 256 bytes is the longest link looked at; 257 is rejected outright
        {"tel:0123" + std::string(248, ' '), 33, "0123"},
        {"tel:0123" + std::string(249, ' '), 33, nullptr},
    };
    for (const link_case& c : cases) {
        char out[80];
        memset(out, 'X', sizeof out);
        int32_t result = phone_link_parse(c.link.c_str(), out, c.out_size);
        expect_rejected_or(c.link.c_str(), result, out, c.expected);
    }
}

TEST(PhoneLinkParse, BadArgumentsLeaveOutUntouched)
{
    char out[8];
    memset(out, 'X', sizeof out);
    EXPECT_EQ(phone_link_parse("tel:0123", nullptr, 33), -1);
    EXPECT_EQ(phone_link_parse(nullptr, out, 8), -1);
    EXPECT_EQ(phone_link_parse("tel:0123", out, 1), -1);
    EXPECT_EQ(phone_link_parse("tel:0123", out, 0), -1);
    for (char c : out) EXPECT_EQ(c, 'X');
}

struct key_case {
    const char* text;
    int32_t out_size;
    std::string expected;
};

TEST(PhoneNumberKey, Table)
{
    const key_case cases[] = {
        {"099 999 9999", 64, "0999999999"},
        {"+27 99 999 9999", 64, "0999999999"},
        {"0027 99 999 9999", 64, "0999999999"},
        {"27999999999", 64, "0999999999"},
        {"0027", 64, "0027"},
        {"00271", 64, "01"},
        {"279999999999", 64, "279999999999"},
        {"2799999999", 64, "2799999999"},
        {"+44 20 7946 0958", 64, "442079460958"},
        {"*21#", 64, "21"},
        {"abc", 64, ""},
        {"", 64, ""},
        {nullptr, 64, ""},
        {"tel:+27-82-555-0101", 64, "0825550101"},
        {"012345", 4, "012"},
        {"012345", 1, ""},
        // more than 63 digits: the rest is ignored, before the country code is looked at
        {"0027012345678901234567890123456789012345678901234567890123456789", 64,
         "001234567890123456789012345678901234567890123456789012345678"},
        {"0123456789012345678901234567890123456789012345678901234567890123456789", 64,
         "012345678901234567890123456789012345678901234567890123456789012"},
    };
    for (const key_case& c : cases) {
        char out[64];
        memset(out, 'X', sizeof out);
        phone_number_key(c.text, out, c.out_size);
        EXPECT_EQ(std::string(out), c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST(PhoneNumberKey, BadArgumentsDoNothing)
{
    char out[4];
    memset(out, 'X', sizeof out);
    phone_number_key("0123", out, 0);
    phone_number_key("0123", out, -1);
    phone_number_key("0123", nullptr, 64);
    for (char c : out) EXPECT_EQ(c, 'X');
}

TEST(PhoneNumberKey, SameKeyForNormalisedAndTypedForms)
{
    const char* forms[] = {"082 555 0101", "+27 82 555 0101", "0027825550101", "tel:+27825550101"};
    char expected[64];
    phone_number_key(forms[0], expected, sizeof expected);
    for (const char* form : forms) {
        char number[33];
        char key[64];
        int32_t length = strncmp(form, "tel:", 4) == 0 ? phone_link_parse(form, number, sizeof number)
                                                       : phone_number_normalize(form, number, sizeof number);
        ASSERT_GT(length, 0) << form;
        phone_number_key(number, key, sizeof key);
        EXPECT_STREQ(key, expected) << form;
    }
}

}  // namespace
