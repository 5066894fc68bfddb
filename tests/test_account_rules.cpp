// The account in a temporary settings file with the real data protection: the server text,
// what an apply's result shows, signing in, Remember on and off, a password that does not
// fit or cannot be protected, signing out, and the Advanced page's Save and Defaults.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "app/core/account_rules.h"
#include "app/core/app_names.h"
#include "app/core/secrets.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "data_folder_fixture.h"

namespace {

std::wstring stored(const wchar_t* key)
{
    wchar_t buf[SECRET_VALUE_UNITS];
    ini_read_text(L"Account", key, L"<absent>", buf, SECRET_VALUE_UNITS);
    return buf;
}

std::wstring loaded_password()
{
    wchar_t buf[256];
    password_load(buf, 256);
    return buf;
}

// 64 two-byte characters: 128 bytes of UTF-8 in 64 characters, one byte too many.
const std::wstring too_long(64, L'\u00e9');
// 63 two-byte characters and one ASCII: exactly 127 bytes.
const std::wstring longest = std::wstring(63, L'\u00e9') + L"a";

class Account : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        unsaved_password_wipe();
        password_store_use(nullptr);
    }
    void TearDown() override
    {
        unsaved_password_wipe();
        password_store_use(nullptr);
        DataFolderTest::TearDown();
    }
};

TEST(AccountDomain, PortIsAppendedUnlessItIsTheTransportsOwn)
{
    struct {
        const wchar_t* domain;
        int32_t port;
        int32_t transport;
        const char* expected;
    } cases[] = {
        {L"pbx.test", 5060, TRANSPORT_UDP, "pbx.test"},
        {L"pbx.test", 5060, TRANSPORT_TCP, "pbx.test"},
        {L"pbx.test", 5060, TRANSPORT_TLS, "pbx.test:5060"},
        {L"pbx.test", 5061, TRANSPORT_UDP, "pbx.test:5061"},
        {L"pbx.test", 5061, TRANSPORT_TCP, "pbx.test:5061"},
        {L"pbx.test", 5061, TRANSPORT_TLS, "pbx.test"},
        {L"pbx.test", 5080, TRANSPORT_UDP, "pbx.test:5080"},
        {L"pbx.test", 5080, TRANSPORT_TLS, "pbx.test:5080"},
        {L"pbx.test", 0, TRANSPORT_UDP, "pbx.test"},
        {L"pbx.test", -7, TRANSPORT_TLS, "pbx.test"},
        {L"pbx.test:7000", 5080, TRANSPORT_UDP, "pbx.test:7000"},
        {L"[::1]", 5080, TRANSPORT_UDP, "[::1]"},
        {L"  pbx.test \t", 5080, TRANSPORT_UDP, "pbx.test:5080"},
        {L"   ", 5060, TRANSPORT_UDP, "sip.halvoro.example"},
        {L"", 5061, TRANSPORT_UDP, "sip.halvoro.example:5061"},
    };
    for (const auto& c : cases) {
        char out[256];
        account_domain_text(c.domain, c.port, c.transport, out, sizeof out);
        EXPECT_STREQ(c.expected, out) << c.port << " " << c.transport;
    }
}

// The Advanced page's password edit as the page shows and hides.
TEST(AccountPasswordEdit, WhatTheEditGetsAsThePageShowsAndHides)
{
    const struct {
        const char* why;
        int32_t in_view, was_in_view, changed, kept;
        int32_t expected;
    } cases[] = {
        {"the page shows: the password in use", 1, 0, 0, 0, PASSWORD_EDIT_FILL},
        {"regression: the page shows after a hide that kept a typed password", 1, 0, 0, 1,
         PASSWORD_EDIT_PUT_BACK},
        {"still in sight: nothing to do", 1, 1, 0, 0, PASSWORD_EDIT_LEAVE},
        {"still in sight with a changed text", 1, 1, 1, 0, PASSWORD_EDIT_LEAVE},
        {"hidden unchanged: emptied, nothing kept", 0, 1, 0, 0, PASSWORD_EDIT_EMPTY},
        {"regression: hidden with a typed password: kept, then emptied", 0, 1, 1, 0,
         PASSWORD_EDIT_KEEP_AND_EMPTY},
        {"hidden again while out of sight (a call, then the tray): the kept text stays", 0, 0,
         0, 1, PASSWORD_EDIT_EMPTY},
        {"out of sight all along", 0, 0, 0, 0, PASSWORD_EDIT_EMPTY},
        {"a change is only looked at as the page goes out of sight", 0, 0, 1, 1,
         PASSWORD_EDIT_EMPTY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const password_edit_look look = {c.in_view, c.was_in_view, c.changed, c.kept};
        EXPECT_EQ(c.expected, password_edit_decide(&look));
    }
}

TEST(AccountOutcome, ApplyResultsToStateAccountLineAndStatus)
{
    struct {
        const char* why;
        int32_t built;
        int32_t applied;
        const wchar_t* engine_error;
        int32_t remove;
        int32_t reg_state;
        const wchar_t* account_text;
        const wchar_t* status;  // null: none
        int32_t status_ms;
        const wchar_t* signin_error;
    } cases[] = {
        {"applied", ACCOUNT_READY, 0, L"", 0, REG_CONNECTING, L"Connecting\u2026", nullptr, 0, nullptr},
        {"SRTP turned off", ACCOUNT_READY, 1, L"", 0, REG_CONNECTING, L"Connecting\u2026",
         L"SRTP needs TLS: switch Transport to TLS. SRTP is off for now.", 4000, nullptr},
        {"no TLS", ACCOUNT_READY, -4, L"x", 0, REG_ERROR, L"TLS unavailable", nullptr, 0, nullptr},
        {"bad transport", ACCOUNT_READY, -5, L"x", 0, REG_ERROR, L"Bad transport setting", nullptr, 0, nullptr},
        {"refused, with the engine's reason", ACCOUNT_READY, -3, L"Account: bad URI (status 171039)", 0,
         REG_ERROR, L"Account error", L"Account: bad URI (status 171039)", 12000, nullptr},
        {"refused without a reason", ACCOUNT_READY, -1, L"", 0, REG_ERROR, L"Account error", nullptr, 0, nullptr},
        {"no reason at all", ACCOUNT_READY, -2, nullptr, 0, REG_ERROR, L"Account error", nullptr, 0, nullptr},
        {"no credentials", ACCOUNT_NO_CREDENTIALS, 0, L"", 1, REG_OFFLINE, L"Offline", nullptr, 0, nullptr},
        {"a stored password that does not fit is never cut", ACCOUNT_PASSWORD_TOO_LONG, 0, L"", 1,
         REG_OFFLINE, L"Offline", nullptr, 0, password_too_long_text},
    };
    for (const auto& c : cases) {
        account_outcome o = account_outcome_of(c.built, c.applied, c.engine_error);
        EXPECT_EQ(c.remove, o.remove) << c.why;
        EXPECT_EQ(c.reg_state, o.reg_state) << c.why;
        EXPECT_STREQ(c.account_text, o.account_text) << c.why;
        EXPECT_STREQ(c.status, o.status_text) << c.why;
        EXPECT_EQ(c.status_ms, o.status_ms) << c.why;
        EXPECT_STREQ(c.signin_error, o.signin_error) << c.why;
    }
}

TEST_F(Account, RecordFromTheFileWithItsDefaults)
{
    ini_write_text(L"Account", L"DisplayName", L"Zo\u00eb");
    ini_write_text(L"Account", L"Username", L"1001");
    ini_write_text(L"Account", L"Domain", L"pbx.test");
    ini_write_text(L"Account", L"Transport", L"2");
    ini_write_text(L"Account", L"Codecs", L"2");
    ini_write_text(L"Account", L"Srtp", L"1");
    ASSERT_EQ(PASSWORD_SAVED, password_save(L"s\u00e9cret", 1));

    account_config cfg;
    int32_t codecs = -1;
    ASSERT_EQ(ACCOUNT_READY, account_config_build(&cfg, &codecs));
    EXPECT_STREQ("Zo\xc3\xab", cfg.display_name);
    EXPECT_STREQ("1001", cfg.username);
    EXPECT_STREQ("", cfg.auth_id);
    EXPECT_STREQ("s\xc3\xa9" "cret", cfg.password);
    EXPECT_STREQ("pbx.test:5060", cfg.domain);  // TLS on the default port 5060
    EXPECT_EQ(TRANSPORT_TLS, cfg.transport);
    EXPECT_EQ(2, codecs);
    EXPECT_EQ(SRTP_OPTIONAL, cfg.srtp);
    EXPECT_EQ(DTMF_RFC2833, cfg.dtmf);
    EXPECT_EQ(300, cfg.expires);
    EXPECT_EQ(1, cfg.public_address);
    EXPECT_EQ(1, cfg.server_only);
    EXPECT_EQ(0, cfg.keepalive_interval);

    // Nothing at all in the file: the provider's server and no credentials.
    ini_write_text(L"Account", L"Username", L"");
    ASSERT_EQ(ACCOUNT_NO_CREDENTIALS, account_config_build(&cfg, &codecs));
    EXPECT_STREQ("", cfg.password);
    EXPECT_EQ(0, have_credentials());
}

TEST_F(Account, CredentialsNeedAUsernameAndAPasswordThatFits)
{
    struct {
        const char* why;
        const wchar_t* username;
        std::wstring stored_password;
        std::wstring memory_password;
        int32_t built;
        const char* password;
    } cases[] = {
        {"stored", L"1001", L"pw", L"", ACCOUNT_READY, "pw"},
        {"in memory wins over stored", L"1001", L"old", L"new", ACCOUNT_READY, "new"},
        {"in memory only", L"1001", L"", L"mem", ACCOUNT_READY, "mem"},
        {"no password", L"1001", L"", L"", ACCOUNT_NO_CREDENTIALS, ""},
        {"no username", L"", L"pw", L"", ACCOUNT_NO_CREDENTIALS, ""},
        {"127 bytes fit", L"1001", longest, L"", ACCOUNT_READY, nullptr},
        {"a stored password over 127 bytes is not cut into another one", L"1001", too_long, L"",
         ACCOUNT_PASSWORD_TOO_LONG, ""},
    };
    for (const auto& c : cases) {
        unsaved_password_wipe();
        ini_write_text(L"Account", L"Username", c.username);
        if (!c.memory_password.empty()) {
            ASSERT_EQ(PASSWORD_SAVED, password_save(c.memory_password.c_str(), 0));
        }
        // Written after, as a hand edit or an older version would have.
        ASSERT_EQ(0, password_protect_store(c.stored_password.c_str()));
        account_config cfg;
        int32_t codecs;
        EXPECT_EQ(c.built, account_config_build(&cfg, &codecs)) << c.why;
        EXPECT_EQ(c.built == ACCOUNT_READY, have_credentials()) << c.why;
        EXPECT_EQ(c.password ? std::string(c.password) : utf8_of(longest), cfg.password) << c.why;
    }
}

TEST_F(Account, SignInCleansTheUsernameAndAsksForWhatIsMissing)
{
    struct {
        const char* why;
        const wchar_t* username;
        std::wstring password;
        int32_t signed_in;
        const wchar_t* error;
        int32_t focus;
        const wchar_t* stored_username;
    } cases[] = {
        {"both empty", L"", L"", 0, L"Type your username and password.", ID_SIGNIN_USERNAME_EDIT, L"<absent>"},
        {"only spaces and a tab", L" \t ", L"pw", 0, L"Type your username and password.",
         ID_SIGNIN_USERNAME_EDIT, L"<absent>"},
        {"no password", L"1001", L"", 0, L"Type your username and password.", ID_SIGNIN_PASSWORD_EDIT,
         L"<absent>"},
        {"a password over 127 bytes is refused, never cut", L"1001", too_long, 0,
         password_too_long_text, ID_SIGNIN_PASSWORD_EDIT, L"<absent>"},
        {"cleaned", L"  10|01\tx ", L" pw ", 1, L"", 0, L"10 01 x"},
        {"127 bytes", L"1002", longest, 1, L"", 0, L"1002"},
    };
    for (const auto& c : cases) {
        sign_in_outcome o = sign_in_store(c.username, c.password.c_str(), 1);
        EXPECT_EQ(c.signed_in, o.signed_in) << c.why;
        EXPECT_STREQ(c.error, o.signin_error) << c.why;
        if (!c.signed_in) {
            EXPECT_EQ(c.focus, o.focus_id) << c.why;
        }
        EXPECT_EQ(c.stored_username, stored(L"Username")) << c.why;
    }
    // The refused long password left nothing behind; the password is kept as typed.
    sign_in_outcome o = sign_in_store(L"1001", L" pw ", 1);
    EXPECT_STREQ(L"Signing in\u2026", o.status_text);
    EXPECT_EQ(L" pw ", loaded_password());
    EXPECT_EQ(L"sip.halvoro.example", stored(L"Domain"));
}

TEST_F(Account, SignInKeepsAStoredDomainAndTellsWhenTheLongPasswordIsRefused)
{
    ini_write_text(L"Account", L"Domain", L"pbx.test");
    sign_in_outcome o = sign_in_store(L"1001", too_long.c_str(), 1);
    EXPECT_STREQ(password_too_long_text, o.status_text);
    EXPECT_EQ(L"<absent>", stored(L"Password"));
    EXPECT_STREQ(L"", unsaved_password());
    o = sign_in_store(L"1001", L"pw", 0);
    EXPECT_EQ(1, o.signed_in);
    EXPECT_EQ(L"pbx.test", stored(L"Domain"));
}

TEST_F(Account, RememberOnProtectsInTheFileAndOffKeepsInMemoryOnly)
{
    ASSERT_EQ(PASSWORD_SAVED, password_save(L"first", 1));
    EXPECT_EQ(0, stored(L"Password").rfind(L"dpapi:", 0));
    EXPECT_EQ(std::string::npos, read_file(L"nuvphone.ini").find("first"));
    EXPECT_EQ(L"1", stored(L"Remember"));
    EXPECT_STREQ(L"", unsaved_password());

    ASSERT_EQ(PASSWORD_SAVED, password_save(L"second", 0));
    EXPECT_EQ(L"", stored(L"Password"));
    EXPECT_EQ(L"0", stored(L"Remember"));
    EXPECT_STREQ(L"second", unsaved_password());

    // Remember on again: the in-memory copy goes.
    ASSERT_EQ(PASSWORD_SAVED, password_save(unsaved_password(), 1));
    EXPECT_STREQ(L"", unsaved_password());
    EXPECT_EQ(L"second", loaded_password());

    EXPECT_EQ(PASSWORD_TOO_LONG, password_save(too_long.c_str(), 0));
    EXPECT_EQ(L"second", loaded_password());
    EXPECT_EQ(L"1", stored(L"Remember"));
}

// The protection's own failure, as password_protect_store reports it: value emptied, -1.
int32_t protection_fails(const wchar_t*)
{
    ini_write_text(L"Account", L"Password", L"");
    return -1;
}

TEST_F(Account, FailedProtectionSignsInWithTheNewPasswordNotTheOldOne)
{
    ini_write_text(L"Account", L"Username", L"1001");
    ASSERT_EQ(PASSWORD_SAVED, password_save(L"old", 1));
    password_store_use(protection_fails);

    sign_in_outcome o = sign_in_store(L"1001", L"new", 1);
    EXPECT_EQ(1, o.signed_in);
    EXPECT_STREQ(password_not_saved_text, o.status_text);
    EXPECT_EQ(L"", stored(L"Password"));
    EXPECT_STREQ(L"new", unsaved_password());
    account_config cfg;
    int32_t codecs;
    ASSERT_EQ(ACCOUNT_READY, account_config_build(&cfg, &codecs));
    EXPECT_STREQ("new", cfg.password);
}

TEST_F(Account, SignOutKeepsTheUsernameAndForgetsThePassword)
{
    ASSERT_EQ(1, sign_in_store(L"1001", L"pw", 1).signed_in);
    ASSERT_EQ(PASSWORD_SAVED, password_save(L"mem", 0));
    ASSERT_EQ(1, have_credentials());
    password_forget();
    EXPECT_EQ(L"1001", stored(L"Username"));
    EXPECT_EQ(L"", stored(L"Password"));
    EXPECT_STREQ(L"", unsaved_password());
    EXPECT_EQ(0, have_credentials());
}

TEST_F(Account, AdvancedPageSavesEveryFieldAndDefaultsWriteNothing)
{
    account_page_fields f = {};
    const wchar_t* texts[ACCOUNT_FIELD_COUNT] = {
        L" Desk|1 ", L"1001", L"auth", L"pw", L"201", L"  ", L"5080", L"", L"", L"", L"proxy\t.test",
        L"", L"*97", L"", L"*40", L"", L"600", L"", L""};
    for (int i = 0; i < ACCOUNT_FIELD_COUNT; i++)
        wcscpy(f.text[i], texts[i]);
    f.choice[7] = 1;   // TCP
    f.choice[9] = -1;  // no selection
    f.choice[15] = 2;
    f.choice[17] = 0;
    f.choice[18] = 1;
    ini_write_text(L"Account", L"Remember", L"0");
    ASSERT_EQ(PASSWORD_SAVED, account_page_store(&f));
    struct {
        const wchar_t* key;
        const wchar_t* value;
    } expected[] = {
        {L"DisplayName", L"Desk 1"}, {L"Username", L"1001"}, {L"Password", L""},
        {L"Domain", L"sip.halvoro.example"}, {L"Port", L"5080"}, {L"Transport", L"1"},
        {L"Codecs", L"0"}, {L"Proxy", L"proxy .test"}, {L"ParkCode", L""}, {L"Srtp", L"2"},
        {L"Expires", L"600"}, {L"PublicAddress", L"0"}, {L"ServerOnly", L"1"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(e.value, stored(e.key)) << utf8_of(e.key);
    EXPECT_STREQ(L"pw", unsaved_password());  // Remember was off

    // Defaults touch the page's fields only.
    const std::string file = read_file(L"nuvphone.ini");
    account_page_defaults(&f);
    EXPECT_EQ(file, read_file(L"nuvphone.ini"));
    EXPECT_STREQ(L"auth", f.text[2]);
    EXPECT_STREQ(L"pw", f.text[3]);
    EXPECT_STREQ(L"sip.halvoro.example", f.text[ACCOUNT_DOMAIN_FIELD]);
    EXPECT_STREQ(L"5060", f.text[6]);
    EXPECT_STREQ(L"", f.text[10]);
    EXPECT_STREQ(L"*70", f.text[13]);
    EXPECT_STREQ(L"*40", f.text[14]);
    EXPECT_STREQ(L"300", f.text[16]);
    EXPECT_EQ(0, f.choice[7]);
    EXPECT_EQ(0, f.choice[15]);
    EXPECT_EQ(1, f.choice[17]);
    EXPECT_EQ(1, f.choice[18]);

    // A password that does not fit stops the whole save.
    wcscpy(f.text[3], too_long.c_str());
    wcscpy(f.text[1], L"other");
    EXPECT_EQ(PASSWORD_TOO_LONG, account_page_store(&f));
    EXPECT_EQ(L"1001", stored(L"Username"));
    EXPECT_STREQ(L"pw", unsaved_password());
}

// The account, the page's load, Save & connect and Defaults read one table: an empty file
// loads what Defaults fills in, and the loaded page saved and loaded again, or built into the
// engine's record, gives what the absent keys gave.
TEST_F(Account, PageLoadSaveDefaultsAndTheRecordReadOneTable)
{
    for (int i = 0; i < ACCOUNT_FIELD_COUNT; i++) {
        const account_field* row = account_field_at(i);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(ID_ADVANCED_FIELDS + i, row->id) << "controls in the table's order";
    }
    EXPECT_EQ(nullptr, account_field_at(-1));
    EXPECT_EQ(nullptr, account_field_at(ACCOUNT_FIELD_COUNT));

    ini_write_text(L"Account", L"Remember", L"0");  // the empty password stays unprotected
    static account_page_fields loaded, reset, again;
    account_page_load(&loaded);
    for (int i = 0; i < ACCOUNT_FIELD_COUNT; i++) {
        wcscpy(reset.text[i], L"typed");
        reset.choice[i] = 7;
    }
    account_page_defaults(&reset);
    for (int i = ACCOUNT_DOMAIN_FIELD; i < ACCOUNT_FIELD_COUNT; i++) {
        EXPECT_STREQ(loaded.text[i], reset.text[i]) << utf8_of(account_field_at(i)->key);
        EXPECT_EQ(loaded.choice[i], reset.choice[i]) << utf8_of(account_field_at(i)->key);
    }
    EXPECT_STREQ(L"5060", loaded.text[ACCOUNT_PORT_FIELD]);
    EXPECT_STREQ(L"300", loaded.text[ACCOUNT_EXPIRES_FIELD]);
    EXPECT_EQ(1, loaded.choice[ACCOUNT_SERVER_ONLY_FIELD]);

    account_config absent, saved;
    int32_t absent_codecs = -1, saved_codecs = -1;
    account_config_build(&absent, &absent_codecs);
    ASSERT_EQ(PASSWORD_SAVED, account_page_store(&loaded));
    account_config_build(&saved, &saved_codecs);
    EXPECT_EQ(0, memcmp(&absent, &saved, sizeof absent)) << "the record reads the same defaults";
    EXPECT_EQ(absent_codecs, saved_codecs);
    account_page_load(&again);
    for (int i = 0; i < ACCOUNT_FIELD_COUNT; i++) {
        EXPECT_STREQ(loaded.text[i], again.text[i]) << utf8_of(account_field_at(i)->key);
        EXPECT_EQ(loaded.choice[i], again.choice[i]) << utf8_of(account_field_at(i)->key);
    }
}

}  // namespace
