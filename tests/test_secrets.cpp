// Protected secrets with the real CryptProtectData in a temporary settings file: the stored
// form, legacy plain values, damaged and hand-made blobs, and the bounds of decrypted data.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/core/secrets.h"
#include "app/core/settings.h"
#include "data_folder_fixture.h"

namespace {

// Returns the raw text kept under the key, as a reader with a SECRET_VALUE_UNITS buffer sees it. A
// missing key comes back as "<absent>", so an emptied key can be told from a removed one.
std::wstring stored(const wchar_t* section, const wchar_t* key)
{
    wchar_t buf[SECRET_VALUE_UNITS];
    ini_read_text(section, key, L"<absent>", buf, SECRET_VALUE_UNITS);
    return buf;
}

// Protects raw bytes as another program (or a damaged file) might have, in the stored form.
std::wstring protect_bytes(const void* data, DWORD size)
{
    DATA_BLOB in = {size, (BYTE*)data};
    DATA_BLOB blob = {0, NULL};
    // EXPECT is used instead of ASSERT because gtest's fatal assertions only work in functions
    // returning void. CRYPTPROTECT_UI_FORBIDDEN keeps the call from prompting during an unattended
    // run.
    EXPECT_TRUE(CryptProtectData(&in, L"test", NULL, NULL, NULL, CRYPTPROTECT_UI_FORBIDDEN, &blob));
    // Room for the six-unit "dpapi:" prefix, two hex digits per blob byte and the terminator. A
    // 200-byte blob needs 6 + 400 + 1 = 407 units, the exact fit secret_hex_encode accepts.
    std::vector<wchar_t> text(6 + 2 * blob.cbData + 1);
    EXPECT_GT(secret_hex_encode(blob.pbData, (int32_t)blob.cbData, text.data(), (int32_t)text.size()), 0);
    // CryptProtectData allocates the output blob with LocalAlloc, so it is freed here once it is
    // encoded.
    LocalFree(blob.pbData);
    return text.data();
}

class Secrets : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The base SetUp runs first. The file is then put at the current version, at which reading
        // a plain legacy value converts it; tests that want the older behaviour write a lower
        // version themselves.
        ini_write_int(L"Settings", L"ConfigVersion", SETTINGS_CONFIG_VERSION);
    }
};

TEST_F(Secrets, PasswordIsStoredProtectedAndReadBack)
{
    // Covers Cyrillic with spaces, a single unit and an emoji that takes a surrogate pair. Each is
    // stored over the previous one.
    const wchar_t* passwords[] = {L"s3cret!", L"пароль с пробелом", L"x", L"🔑 key"};
    for (const wchar_t* p : passwords) {
        ASSERT_EQ(0, password_protect_store(p));
        std::wstring value = stored(L"Account", L"Password");
        // The stored form has the prefix at index 0, then an even count of lower-case hex digits
        // (whole bytes), and never contains the plain text.
        ASSERT_EQ(0u, value.find(L"dpapi:"));
        EXPECT_EQ(0u, (value.size() - 6) % 2);
        EXPECT_EQ(std::wstring::npos, value.find_first_not_of(L"0123456789abcdef", 6)) << "lower-case hex";
        EXPECT_EQ(std::wstring::npos, value.find(p));
        wchar_t out[128];
        EXPECT_EQ(SECRET_OK, password_load(out, 128));
        EXPECT_STREQ(p, out);
    }

    // An empty password is stored as an empty value, not a blob. It loads as SECRET_OK, with the
    // "stale" buffer overwritten by an empty string.
    ASSERT_EQ(0, password_protect_store(L""));
    EXPECT_EQ(L"", stored(L"Account", L"Password"));
    wchar_t out[128] = L"stale";
    EXPECT_EQ(SECRET_OK, password_load(out, 128));
    EXPECT_STREQ(L"", out);
}

TEST_F(Secrets, LongSecretIsCutToTheCallersCapacity)
{
    std::wstring p(200, L'z');
    ASSERT_EQ(0, password_protect_store(p.c_str()));
    wchar_t out[128];
    // 200 units loaded into 128 give SECRET_CUT with the first 127 units and the terminator. The
    // stored secret stays whole, so a 256-unit buffer still gets all 200.
    EXPECT_EQ(SECRET_CUT, password_load(out, 128));
    EXPECT_EQ(std::wstring(127, L'z'), out);
    wchar_t big[256];
    EXPECT_EQ(SECRET_OK, password_load(big, 256));
    EXPECT_EQ(p, big);
}

TEST_F(Secrets, PasswordThatCannotBeProtectedLeavesNoStaleSecret)
{
    ASSERT_EQ(0, password_protect_store(L"old password"));
    // Its stored form would not fit what a reader takes back, so it cannot be protected.
    std::wstring huge(700, L'h');
    EXPECT_EQ(-1, password_protect_store(huge.c_str()));
    // The key is left present but empty (not "<absent>"), so the old password cannot be read back
    // after the refused store.
    EXPECT_EQ(L"", stored(L"Account", L"Password"));

    // The generic store (used for the CRM token) leaves the previous value instead.
    ASSERT_EQ(SECRET_OK, secret_protect_store(L"CRM", L"Token", L"tok", secret_description_token));
    std::wstring before = stored(L"CRM", L"Token");
    EXPECT_EQ(SECRET_NOT_PROTECTED,
              secret_protect_store(L"CRM", L"Token", huge.c_str(), secret_description_token));
    EXPECT_EQ(before, stored(L"CRM", L"Token"));
}

TEST_F(Secrets, PlainLegacyValuesAreConvertedOnReadAtTheCurrentVersion)
{
    // At the current version the first load returns the plain text and rewrites the key in
    // protected form. The second load then goes through decryption and must give the same text.
    ini_write_text(L"Account", L"Password", L"legacy pass");
    ini_write_text(L"CRM", L"Token", L"legacytoken");
    wchar_t out[256];
    EXPECT_EQ(SECRET_OK, password_load(out, 256));
    EXPECT_STREQ(L"legacy pass", out);
    EXPECT_EQ(0u, stored(L"Account", L"Password").find(L"dpapi:"));
    EXPECT_EQ(SECRET_OK, password_load(out, 256));
    EXPECT_STREQ(L"legacy pass", out);

    EXPECT_EQ(SECRET_OK, secret_load(L"CRM", L"Token", secret_description_token, out, 96));
    EXPECT_STREQ(L"legacytoken", out);
    EXPECT_EQ(0u, stored(L"CRM", L"Token").find(L"dpapi:"));

    // Below the current version the read leaves the value for the migration.
    ini_write_text(L"Settings", L"ConfigVersion", L"2");
    ini_write_text(L"Account", L"Password", L"older");
    EXPECT_EQ(SECRET_OK, password_load(out, 256));
    EXPECT_STREQ(L"older", out);
    EXPECT_EQ(L"older", stored(L"Account", L"Password"));

    // A plain value read cut to the capacity is converted whole.
    ini_write_text(L"Settings", L"ConfigVersion", L"3");
    std::wstring long_plain(150, L'q');
    ini_write_text(L"Account", L"Password", long_plain.c_str());
    // 150 plain units read into 128 give SECRET_CUT, yet the conversion stores all 150, as the
    // following 256-unit load shows.
    EXPECT_EQ(SECRET_CUT, password_load(out, 128));
    EXPECT_EQ(SECRET_OK, password_load(out, 256));
    EXPECT_EQ(long_plain, out);
}

TEST_F(Secrets, DecryptedBytesAreReadWithinTheirLength)
{
    // The decrypted form is given as UTF-16LE bytes. Six bytes give three units with no
    // terminator; a seventh byte is half a unit and is dropped; a NUL unit ends the text; a single
    // byte yields no unit.
    struct {
        std::string bytes;
        const wchar_t* text;
        const char* why;
    } rows[] = {
        {std::string("a\0b\0c\0", 6), L"abc", "no terminating NUL"},
        {std::string("a\0b\0c\0d", 7), L"abc", "odd length: the last byte is no unit"},
        {std::string("a\0\0\0z\0", 6), L"a", "stops at the first NUL"},
        {std::string("x", 1), L"", "less than one unit"},
    };
    for (const auto& r : rows) {
        std::wstring value = protect_bytes(r.bytes.data(), (DWORD)r.bytes.size());
        ini_write_text(L"Account", L"Password", value.c_str());
        wchar_t out[128] = L"junk";
        EXPECT_EQ(SECRET_OK, password_load(out, 128)) << r.why;
        EXPECT_STREQ(r.text, out) << r.why;
    }
}

TEST(SecretBytes, NeverReadPastTheEndOfTheDecryptedData)
{
    // The data ends right at an inaccessible page: one byte too far faults.
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    // Two committed pages, the second made inaccessible below. Each data block is placed so its
    // last byte is the last byte of the first page.
    BYTE* base = (BYTE*)VirtualAlloc(NULL, 2 * si.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(nullptr, base);
    DWORD old;
    ASSERT_TRUE(VirtualProtect(base + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old));
    // Sizes 0 and 1 hold no whole unit and give an empty string. Size 5 gives "pw", because the
    // fifth byte is only half of "d". Size 6 gives "pwd".
    for (uint32_t size : {0u, 1u, 5u, 6u}) {
        BYTE* data = base + si.dwPageSize - size;
        memcpy(data, "p\0w\0d\0", size);
        wchar_t out[16];
        EXPECT_EQ(SECRET_OK, secret_text_from_bytes(data, size, out, 16));
        EXPECT_EQ(std::wstring(L"pwd").substr(0, size / 2), out);
    }
    wchar_t small[3];
    // A three-unit buffer takes two units and the terminator, so six bytes give SECRET_CUT with
    // "pw".
    EXPECT_EQ(SECRET_CUT, secret_text_from_bytes(base + si.dwPageSize - 6, 6, small, 3));
    EXPECT_STREQ(L"pw", small);
    VirtualFree(base, 0, MEM_RELEASE);
}

TEST_F(Secrets, DamagedValuesReadAsEmpty)
{
    ASSERT_EQ(0, password_protect_store(L"good"));
    std::wstring good = stored(L"Account", L"Password");
    std::wstring upper = good;
    for (size_t i = 6; i < upper.size(); i++)
        upper[i] = towupper(upper[i]);

    // A cut blob, bad digits, no bytes, half a byte and a non-blob all read as SECRET_UNREADABLE
    // with an empty buffer. The upper-case prefix is not recognised, so the value is read as plain
    // text longer than the buffer.
    struct {
        std::wstring value;
        int32_t result;
        const wchar_t* text;
        const char* why;
    } rows[] = {
        {good + L"7", SECRET_OK, L"good", "a last odd digit is ignored"},
        {upper, SECRET_OK, L"good", "digits in either case"},
        {good.substr(0, 6 + (good.size() - 6) / 2), SECRET_UNREADABLE, L"", "cut blob"},
        {good.substr(0, 10) + L"zz" + good.substr(12), SECRET_UNREADABLE, L"", "non-hex digits"},
        {L"dpapi:", SECRET_UNREADABLE, L"", "no bytes"},
        {L"dpapi:0", SECRET_UNREADABLE, L"", "half a byte"},
        {L"dpapi:00112233445566778899", SECRET_UNREADABLE, L"", "not a protected blob"},
        {L"DPAPI:" + good.substr(6), SECRET_CUT, nullptr, "the prefix is case-sensitive: plain"},
    };
    for (const auto& r : rows) {
        // Version 2 keeps a value read as plain from being converted, so the upper-case row
        // returns its own text.
        ini_write_text(L"Settings", L"ConfigVersion", L"2");
        ini_write_text(L"Account", L"Password", r.value.c_str());
        wchar_t out[128] = L"junk";
        EXPECT_EQ(r.result, password_load(out, 128)) << r.why;
        // A null text means the expected output is the stored value itself, cut to 127 units plus
        // the terminator.
        EXPECT_EQ(r.text ? std::wstring(r.text) : r.value.substr(0, 127), out) << r.why;
    }
}

TEST(SecretHex, EncodeAndDecodeBounds)
{
    const unsigned char bytes[] = {0x00, 0x7f, 0xab, 0xff};
    wchar_t text[15];
    // Four bytes need 6 + 8 + 1 = 15 units, and the result 14 is the length written. With 14 units
    // the encode fails and leaves an empty string rather than a cut one.
    EXPECT_EQ(14, secret_hex_encode(bytes, 4, text, 15));
    EXPECT_STREQ(L"dpapi:007fabff", text);
    EXPECT_EQ(-1, secret_hex_encode(bytes, 4, text, 14));
    EXPECT_STREQ(L"", text);

    unsigned char out[4];
    // Decoding takes digits in either case and ignores a trailing odd digit. Five bytes for four
    // of room, a missing prefix or a non-hex digit each give -1.
    EXPECT_EQ(4, secret_hex_decode(L"dpapi:007FABff1", out, 4));
    EXPECT_EQ(0, memcmp(bytes, out, 4));
    EXPECT_EQ(-1, secret_hex_decode(L"dpapi:007fabff00", out, 4)) << "more bytes than room";
    EXPECT_EQ(-1, secret_hex_decode(L"plain", out, 4));
    EXPECT_EQ(-1, secret_hex_decode(L"dpapi:0g", out, 4));
}

}  // namespace
