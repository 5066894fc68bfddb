// The settings file through the real profile functions in a temporary data folder: defaults,
// stored forms, Unicode values, the migration of older files, field cleaning, registry texts.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "app/core/secrets.h"
#include "app/core/settings.h"
#include "data_folder_fixture.h"

namespace {

// A fallback that no stored value uses, so an absent key can be told from a present empty one.
const wchar_t ABSENT[] = L"<absent>";

// The 2048-unit buffer holds every value these tests write, including the 700-unit password.
std::wstring read_text(const wchar_t* section, const wchar_t* key, const wchar_t* fallback = ABSENT)
{
    wchar_t buf[2048];
    ini_read_text(section, key, fallback, buf, 2048);
    return buf;
}

// Unlike the secrets fixture, no version is written here, so ConfigVersion is absent until a test
// or the migration writes it.
class SettingsFile : public DataFolderTest {};

TEST_F(SettingsFile, NoFileGivesEveryDefaultAndFirstStartWritesTheMigratedKeys)
{
    // With no file, each key read returns exactly the fallback it is given.
    struct {
        const wchar_t* section;
        const wchar_t* key;
        int32_t fallback;
    } ints[] = {
        {L"Account", L"Port", ACCOUNT_PORT_DEFAULT},
        {L"Account", L"Expires", ACCOUNT_EXPIRES_DEFAULT},
        {L"Account", L"PublicAddress", ACCOUNT_PUBLIC_ADDRESS_DEFAULT},
        {L"Account", L"ServerOnly", ACCOUNT_SERVER_ONLY_DEFAULT},
        {L"Account", L"Transport", 0},
        {L"Settings", L"ConfigVersion", 0},
        {L"Settings", L"CloseToTray", SETTINGS_CLOSE_TO_TRAY_DEFAULT},
        {L"CRM", L"Port", CRM_PORT_DEFAULT},
    };
    for (const auto& row : ints)
        EXPECT_EQ(row.fallback, ini_read_int(row.section, row.key, row.fallback)) << row.key;
    EXPECT_EQ(L"*70", read_text(L"Account", L"ParkCode", account_park_code_default));
    // Reading defaults does not create the file.
    EXPECT_FALSE(exists(L"nuvphone.ini"));

    // The first start migrates and returns 1. It writes the default domain, Remember as 1 and
    // version 3, but no Password key. A second call at version 3 returns 0.
    EXPECT_EQ(1, settings_migrate());
    EXPECT_EQ(default_sip_domain, read_text(L"Account", L"Domain"));
    EXPECT_EQ(L"1", read_text(L"Account", L"Remember"));
    EXPECT_EQ(L"3", read_text(L"Settings", L"ConfigVersion"));
    EXPECT_EQ(ABSENT, read_text(L"Account", L"Password"));
    EXPECT_EQ(0, settings_migrate()) << "a file at version 3 is not touched";
}

TEST_F(SettingsFile, TextValuesRoundTripIncludingNonAsciiInANewFile)
{
    // Includes a character outside the BMP (a surrogate pair), "=" and ";" inside a value, and an
    // empty value that must read back as empty rather than absent.
    const wchar_t* values[] = {
        L"alice",
        L"Микрофон (Realtek High Definition Audio)",  // became "?" in an ANSI file
        L"Ηχείο 音声 🎧",                              // a character outside the BMP
        L"a=b;c",
        L"",
    };
    for (const wchar_t* v : values) {
        ini_write_text(L"Settings", L"MicName", v);
        EXPECT_EQ(v, read_text(L"Settings", L"MicName"));
    }
    std::string raw = read_file(L"nuvphone.ini");
    ASSERT_GE(raw.size(), 2u);
    // FF FE is the UTF-16LE byte-order mark.
    EXPECT_EQ("\xFF\xFE", raw.substr(0, 2)) << "a new file is created as UTF-16LE";
}

// Files the program did not create itself: each becomes UTF-16LE at start-up, whatever its
// version, with every value as it read before; a Cyrillic value written afterwards then
// survives a restart (an ANSI file turned it into "?").
TEST_F(SettingsFile, FilesWithoutTheMarkAreRewrittenAsUnicodeAtStartUp)
{
    // Two encodings of the same name at version 3, plus an empty file. Each must read the same
    // before and after the start-up rewrite.
    const std::string latin1 = "[Account]\r\nDisplayName=Caf\xE9 Zo\xEB M\xFCller\r\n"
                               "[Settings]\r\nConfigVersion=3\r\nLog=1\r\n";
    const std::string utf8 = "\xEF\xBB\xBF[Account]\r\nDisplayName=" + utf8_of(L"Café Zoë Müller")
                             + "\r\n[Settings]\r\nConfigVersion=3\r\nLog=1\r\n";
    struct {
        std::string bytes;
        const wchar_t* name;    // the DisplayName that reads back, before and after
        const char* why;
    } rows[] = {
        {latin1, L"Café Zoë Müller", "ANSI with accented Latin-1 at version 3, as older versions wrote"},
        {utf8, L"Café Zoë Müller", "UTF-8 with its mark"},
        {"", ABSENT, "0 bytes, put beside the program for portable use"},
    };
    for (const auto& r : rows) {
        write_file(L"nuvphone.ini", r.bytes);
        EXPECT_EQ(r.name, read_text(L"Account", L"DisplayName")) << r.why;
        // After the rewrite the file begins with the UTF-16LE mark and keeps its other keys. Being
        // at version 3, it gets no migrated Domain.
        settings_migrate();
        std::string raw = read_file(L"nuvphone.ini");
        EXPECT_EQ("\xFF\xFE", raw.substr(0, 2)) << r.why;
        EXPECT_EQ(r.name, read_text(L"Account", L"DisplayName")) << r.why;
        if (!r.bytes.empty()) {
            EXPECT_EQ(1, ini_read_int(L"Settings", L"Log", 0)) << r.why;
            EXPECT_EQ(3, ini_read_int(L"Settings", L"ConfigVersion", 0)) << r.why;
            EXPECT_EQ(ABSENT, read_text(L"Account", L"Domain")) << r.why << ": no migration at version 3";
        }
        ini_write_text(L"Settings", L"MicName", L"Микрофон");
        // Setting the same folder again stands for a restart. The Cyrillic value written after the
        // rewrite must survive it unchanged.
        ASSERT_EQ(0, data_dir_set(folder.c_str()));  // the next start
        settings_migrate();
        EXPECT_EQ(L"Микрофон", read_text(L"Settings", L"MicName")) << r.why;
        EXPECT_EQ(r.name, read_text(L"Account", L"DisplayName")) << r.why;
        // The file is removed so the next row starts from its own bytes alone.
        DeleteFileW(path(L"nuvphone.ini").c_str());
    }
    // No temporary file is left in the folder once all rows have run.
    EXPECT_FALSE(exists(L"nuvphone.tmp"));
}

// A writer meets a file without the mark before any start-up (a file put in place while the
// program runs): the file is made UTF-16LE before the value goes in.
TEST_F(SettingsFile, AWriteIntoAFileWithoutTheMarkKeepsEveryCharacter)
{
    // A file without the mark, present before any start-up. The Cyrillic write must neither turn
    // into "?" nor lose the Log key already there.
    write_file(L"nuvphone.ini", "[Settings]\r\nLog=1\r\n");
    ini_write_text(L"Account", L"Username", L"Борис");
    EXPECT_EQ(L"Борис", read_text(L"Account", L"Username"));
    EXPECT_EQ(1, ini_read_int(L"Settings", L"Log", 0));
    EXPECT_EQ("\xFF\xFE", read_file(L"nuvphone.ini").substr(0, 2));
}

TEST_F(SettingsFile, StoredFormsReadBackByTheRules)
{
    // Rows share one key and run in order, so the absent row has to come first. The fallback
    // applies only to a missing key: "abc" reads as 0, and "12abc" as its leading number.
    struct {
        const wchar_t* stored;  // null: key absent
        int32_t fallback;
        int32_t expect;
        const char* why;
    } rows[] = {
        {nullptr, 47017, 47017, "absent gives the default"},
        {L"2", 0, 2, "DNDMode 2 is not 0: voicemail"},
        {L"5", 0, 5, "DND 5 counts as on"},
        {L"-5", 0, -5, "negative numbers read back"},
        {L"12abc", 0, 12, "leading number"},
        {L"abc", 1, 0, "no number gives 0, not the default"},
    };
    for (const auto& r : rows) {
        if (r.stored)
            ini_write_text(L"Settings", L"DNDMode", r.stored);
        EXPECT_EQ(r.expect, ini_read_int(L"Settings", L"DNDMode", r.fallback)) << r.why;
    }

    ini_write_int(L"Settings", L"MissedSeen", -5);
    EXPECT_EQ(L"-5", read_text(L"Settings", L"MissedSeen"));
    ini_write_int(L"Settings", L"MissedSeen", INT32_MIN);
    // INT32_MIN is written in full, sign included.
    EXPECT_EQ(L"-2147483648", read_text(L"Settings", L"MissedSeen"));

    ini_write_text(L"Account", L"ParkCode", L"");
    // ParkCode written empty reads as empty even though "*70" is passed as the fallback.
    EXPECT_EQ(L"", read_text(L"Account", L"ParkCode", account_park_code_default))
        << "a present empty value is not replaced by the default";
}

TEST_F(SettingsFile, MissedSeenIsWrittenAndReadAs64Bits)
{
    // Rows run in order on one key. Values from -1 down to INT32_MIN are taken as unsigned low 32
    // bits: -1 + 2^32 = 4294967295 and -2147483648 + 2^32 = 2147483648. Lower values stay
    // negative, and a number too long for 64 bits gives INT64_MAX.
    struct {
        const wchar_t* stored;  // null: key absent
        int64_t expect;
        const char* why;
    } rows[] = {
        {nullptr, 0, "absent reads as never"},
        {L"1700000000", 1700000000, "a 32-bit value of an older version reads the same"},
        {L"5000000000", 5000000000LL, "after 2038"},
        {L"-1", 4294967295LL, "the low 32 bits an older version wrote in 2106"},
        {L"-2147483648", 2147483648LL, "the older version's first value after 2038"},
        {L"-2147483649", -2147483649LL, "not a 32-bit value: read as it stands"},
        {L"99999999999999999999", INT64_MAX, "too long for 64 bits"},
        {L"x", 0, "no number"},
    };
    for (const auto& r : rows) {
        if (r.stored)
            ini_write_text(L"Settings", L"MissedSeen", r.stored);
        EXPECT_EQ(r.expect, missed_seen_read()) << r.why;
    }

    missed_seen_write(5000000000LL);
    // The writer stores the full 64-bit value, not its low 32 bits.
    EXPECT_EQ(L"5000000000", read_text(L"Settings", L"MissedSeen")) << "all 64 bits are written";
    EXPECT_EQ(5000000000LL, missed_seen_read());
}

TEST_F(SettingsFile, MigrationTable)
{
    // The domain is trimmed, a lower-case sip: or sips: prefix is dropped (upper-case SIP: stays),
    // and the rest is cut at ';', '/' or a space. An empty result becomes the default. Remember=0
    // is kept, while -2 or no value becomes 1.
    struct {
        const char* ini;  // the older file as written by earlier versions (ANSI)
        const wchar_t* domain;
        const wchar_t* remember;
    } rows[] = {
        {"[Account]\r\nDomain=  sips:pbx.example.net;transport=tls  \r\n", L"pbx.example.net", L"1"},
        {"[Account]\r\nDomain=sip:pbx.example.net:5080/some/path\r\n", L"pbx.example.net:5080", L"1"},
        {"[Account]\r\nDomain=SIP:pbx.example.net;x\r\n", L"SIP:pbx.example.net", L"1"},
        {"[Account]\r\nDomain=pbx.example.net trailing\r\n", L"pbx.example.net", L"1"},
        {"[Account]\r\nDomain=sip:\r\n", default_sip_domain, L"1"},
        {"[Account]\r\nDomain=   \r\n", default_sip_domain, L"1"},
        {"[Account]\r\nDomain=10.0.0.1\r\nRemember=0\r\n", L"10.0.0.1", L"0"},
        {"[Account]\r\nRemember=-2\r\n", default_sip_domain, L"1"},
        {"[Settings]\r\nConfigVersion=2\r\n[Account]\r\nRemember=1\r\n", default_sip_domain, L"1"},
    };
    for (const auto& r : rows) {
        write_file(L"nuvphone.ini", r.ini);
        EXPECT_EQ(1, settings_migrate()) << r.ini;
        EXPECT_EQ(r.domain, read_text(L"Account", L"Domain")) << r.ini;
        EXPECT_EQ(r.remember, read_text(L"Account", L"Remember")) << r.ini;
        EXPECT_EQ(3, ini_read_int(L"Settings", L"ConfigVersion", 0)) << r.ini;
    }

    write_file(L"nuvphone.ini", "[Settings]\r\nConfigVersion=3\r\n[Account]\r\nDomain=sip:x;y\r\n");
    // At version 3 migrate returns 0 and leaves an uncleaned domain and a missing Remember as they
    // are.
    EXPECT_EQ(0, settings_migrate());
    EXPECT_EQ(L"sip:x;y", read_text(L"Account", L"Domain"));
    EXPECT_EQ(ABSENT, read_text(L"Account", L"Remember"));
}

TEST_F(SettingsFile, MigrationProtectsPlainSecretsAndLeavesTheRest)
{
    // A version-less file with both secrets plain. Migration rewrites each in protected form, and
    // the loaders still return the original text.
    write_file(L"nuvphone.ini",
               "[Account]\r\nPassword=hunter2\r\n[CRM]\r\nToken=0123456789abcdef0123456789abcdef\r\n");
    settings_migrate();
    std::wstring password = read_text(L"Account", L"Password");
    std::wstring token = read_text(L"CRM", L"Token");
    EXPECT_EQ(0u, password.find(L"dpapi:"));
    EXPECT_EQ(0u, token.find(L"dpapi:"));
    wchar_t out[256];
    EXPECT_EQ(SECRET_OK, password_load(out, 256));
    EXPECT_STREQ(L"hunter2", out);
    EXPECT_EQ(SECRET_OK, secret_load(L"CRM", L"Token", secret_description_token, out, 96));
    EXPECT_STREQ(L"0123456789abcdef0123456789abcdef", out);

    // Already protected, or empty: left as they are.
    std::string protected_form = utf8_of(password);
    write_file(L"nuvphone.ini", "[Account]\r\nPassword=" + protected_form + "\r\n[CRM]\r\nToken=\r\n");
    settings_migrate();
    EXPECT_EQ(password, read_text(L"Account", L"Password"));
    EXPECT_EQ(L"", read_text(L"CRM", L"Token"));
}

TEST_F(SettingsFile, MigrationKeepsAPlainPasswordThatCannotBeProtected)
{
    // Too long for a stored form the reader could take back: protection is refused, and the
    // user's only copy must not be erased.
    std::string long_password(700, 'p');
    write_file(L"nuvphone.ini", "[Account]\r\nPassword=" + long_password + "\r\n");
    settings_migrate();
    // The 700-unit password stays plain and whole, while the version still moves to 3.
    EXPECT_EQ(std::wstring(700, L'p'), read_text(L"Account", L"Password", L""));
    EXPECT_EQ(3, ini_read_int(L"Settings", L"ConfigVersion", 0));
}

TEST(SettingsText, TrimAndFieldCleaning)
{
    // trim_spaces drops spaces, tabs, CR, LF and U+3000 from both ends only. field_clean also
    // trims and turns '|' and control characters into spaces. In the last row, trimming removes CR
    // LF first, then \x01 becomes a trailing space that stays.
    struct {
        const wchar_t* in;
        const wchar_t* trimmed;
        const wchar_t* cleaned;
    } rows[] = {
        {L"  two words \t", L"two words", L"two words"},
        {L" \t\r\n ", L"", L""},
        {L"", L"", L""},
        {L"a|b", L"a|b", L"a b"},
        {L"\x3000wide\x3000", L"wide", L"wide"},
        {L"x\x01y\x1Fz", L"x\x01y\x1Fz", L"x y z"},
        {L"\r\nline\x01", L"line\x01", L"line "},
    };
    for (const auto& r : rows) {
        wchar_t buf[64];
        wcscpy(buf, r.in);
        trim_spaces(buf);
        EXPECT_STREQ(r.trimmed, buf);
        wcscpy(buf, r.in);
        field_clean(buf);
        EXPECT_STREQ(r.cleaned, buf);
    }
    wchar_t domain[64] = L"  \t ";
    // Besides cleaning as field_clean does, domain_field_clean puts the default domain in place of
    // a value that cleans to empty.
    domain_field_clean(domain, 64);
    EXPECT_STREQ(default_sip_domain, domain);
    wcscpy(domain, L" pbx|x ");
    domain_field_clean(domain, 64);
    EXPECT_STREQ(L"pbx x", domain);
}

TEST_F(SettingsFile, PathsAreFormedAndNeverCutForFiles)
{
    EXPECT_EQ(path(L"nuvphone.ini"), ini_path());
    wchar_t out[APP_PATH_UNITS];
    EXPECT_EQ(0, data_file_path(L"contacts.txt", out, APP_PATH_UNITS));
    EXPECT_EQ(path(L"contacts.txt"), out);
    // A capacity of the folder length plus 5 cannot hold the separator and the 12-unit name. The
    // call then returns -1 with an empty output instead of a cut path.
    EXPECT_EQ(-1, data_file_path(L"contacts.txt", out, (int32_t)folder.size() + 5));
    EXPECT_STREQ(L"", out);

    std::wstring long_folder(300, L'd');
    // A 300-unit folder is refused. Afterwards data_dir and ini_path each measure 259 units, and
    // no data file path can be formed.
    EXPECT_EQ(-1, data_dir_set(long_folder.c_str()));
    EXPECT_EQ(259u, wcslen(data_dir()));
    EXPECT_EQ(259u, wcslen(ini_path()));
    EXPECT_EQ(-1, data_file_path(L"history.txt", out, APP_PATH_UNITS));
}

class Registry : public ::testing::Test {
protected:
    std::wstring subkey;
    void SetUp() override
    {
        // A per-process subkey under HKEY_CURRENT_USER keeps concurrent test runs apart. TearDown
        // deletes the whole tree.
        subkey = L"Software\\NuvPhoneTest\\" + std::to_wstring(GetCurrentProcessId());
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, subkey.c_str()); }
    // Writes a value of any type and byte count directly, bypassing reg_write_string. This sets up
    // data the reader must reject or bound.
    void set_raw(const wchar_t* name, DWORD type, const void* data, DWORD bytes)
    {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, NULL, 0,
                                                 KEY_WRITE, NULL, &key, NULL));
        RegSetValueExW(key, name, 0, type, (const BYTE*)data, bytes);
        RegCloseKey(key);
    }
};

TEST_F(Registry, StringsRoundTripAndOtherTypesReadAsNothing)
{
    EXPECT_EQ(0, reg_write_string(subkey.c_str(), L"Name", L"Nuv Phone — телефон"));
    // A null name addresses the key's default value. reg_read_string returns 1 when it finds a
    // string.
    EXPECT_EQ(0, reg_write_string(subkey.c_str(), nullptr, L"default value"));
    wchar_t buf[64] = L"junk";
    EXPECT_EQ(1, reg_read_string(subkey.c_str(), L"Name", buf, 64));
    EXPECT_STREQ(L"Nuv Phone — телефон", buf);
    EXPECT_EQ(1, reg_read_string(subkey.c_str(), nullptr, buf, 64));
    EXPECT_STREQ(L"default value", buf);

    const wchar_t expand[] = L"%APPDATA%\\x";
    set_raw(L"Expand", REG_EXPAND_SZ, expand, sizeof expand);
    DWORD number = 7;
    set_raw(L"Number", REG_DWORD, &number, sizeof number);
    // REG_SZ data stored without its terminator must not pick up what the buffer held.
    set_raw(L"Unterminated", REG_SZ, L"abc", 3 * sizeof(wchar_t));
    // Other types, a missing value and a missing key return 0 and an empty buffer. The 19-unit
    // name needs 20 units: with 10 the read fails rather than cutting. The unterminated data reads
    // back as exactly "abc".
    struct {
        const wchar_t* key;
        const wchar_t* name;
        int32_t capacity;
        int32_t result;
        const wchar_t* text;
    } rows[] = {
        {subkey.c_str(), L"Expand", 64, 0, L""},
        {subkey.c_str(), L"Number", 64, 0, L""},
        {subkey.c_str(), L"Missing", 64, 0, L""},
        {L"Software\\NuvPhoneTest\\no such key", L"Name", 64, 0, L""},
        {subkey.c_str(), L"Name", 10, 0, L""},
        {subkey.c_str(), L"Name", 20, 1, L"Nuv Phone — телефон"},
        {subkey.c_str(), L"Unterminated", 64, 1, L"abc"},
    };
    for (const auto& r : rows) {
        // Refilling the buffer before each row shows that a failed read clears it.
        wcscpy(buf, L"previous content");
        EXPECT_EQ(r.result, reg_read_string(r.key, r.name, buf, r.capacity)) << r.name;
        EXPECT_STREQ(r.text, buf) << r.name;
    }
}

}  // namespace
