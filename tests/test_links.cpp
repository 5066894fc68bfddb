// Links and start with Windows: what an arriving link does, as a table; the registration of
// the tel: and sip: handler, its removal, the Run value and the first-run defaults against
// Wine's real registry (HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of a prefix of the test's
// own, tests/app/gui-session.sh), seeded with other programs' handlers.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/autostart.h"
#include "app/core/links.h"
#include "app/core/settings.h"
#include "data_folder_fixture.h"

namespace {

// Every refusing and ignoring row expects this same status text, so link_open_decide fills the
// status even when it leaves the window alone.
const wchar_t not_a_number[] = L"Ignored a link that isn't a phone number.";

TEST(LinkOpen, DecidesTheDialBoxThePageAndTheMessage)
{
    // "tel:" plus 508 digits makes 512 characters, the longest link still examined and then
    // refused as a number; too_long, at 513, falls into the ignored case.
    const std::wstring longest = L"tel:" + std::wstring(508, L'5');
    const std::wstring too_long = longest + L"5";
    const struct {
        const char* why;
        const wchar_t* link;
        int32_t call_state, credentials;
        int32_t action;
        const wchar_t* number;
        const wchar_t* status;
        int32_t status_ms;
    } rows[] = {
        {"a valid link: the dial box gets the number", L"tel:+49 30 1234567", CALL_IDLE, 1,
         LINK_OPEN_DIAL, L"+49301234567", L"Check the number, then press Call.", 8000},
        {"a sip: link to an extension", L"sip:100@sip.halvoro.example", CALL_IDLE, 1,
         LINK_OPEN_DIAL, L"100", L"Check the number, then press Call.", 8000},
        {"during a call the number is named, the box left alone", L"tel:+15550100", CALL_ACTIVE, 1,
         LINK_OPEN_BUSY, L"+15550100", L"Link +15550100: finish the current call first.", 4000},
        {"while a call rings", L"tel:+15550100", CALL_RINGING, 0, LINK_OPEN_BUSY, L"+15550100",
         L"Link +15550100: finish the current call first.", 4000},
        {"without credentials: the sign-in page", L"tel:+15550100", CALL_IDLE, 0,
         LINK_OPEN_SIGN_IN, L"+15550100", L"Sign in, then click the link again.", 4000},
        {"not a phone number", L"mailto:someone@example.com", CALL_IDLE, 1, LINK_OPEN_REFUSE, L"",
         not_a_number, 4000},
        {"a tel: link without digits", L"tel:abc", CALL_IDLE, 1, LINK_OPEN_REFUSE, L"",
         not_a_number, 4000},
        {"512 characters: looked at, and too long for a number", longest.c_str(), CALL_IDLE, 1,
         LINK_OPEN_REFUSE, L"", not_a_number, 4000},
        {"513 characters: ignored, the window left as it is", too_long.c_str(), CALL_IDLE,
         1, LINK_OPEN_IGNORE, L"", not_a_number, 4000},
        {"the empty text of a hand-over", L"", CALL_IDLE, 1, LINK_OPEN_IGNORE, L"", not_a_number,
         4000},
        {"no link", nullptr, CALL_IDLE, 1, LINK_OPEN_IGNORE, L"", not_a_number, 4000},
    };
    // The call state is checked ahead of the credentials: the ringing row has no credentials yet
    // gets LINK_OPEN_BUSY. A sip: link gives its user part, 100, and a tel: link loses its spaces,
    // so +49 30 1234567 becomes +49301234567.
    for (const auto& r : rows) {
        link_open_result result;
        // Filling the result with 0x55 bytes first means each checked field must be written by
        // link_open_decide in every case, the ignored ones included, for the row to pass.
        memset(&result, 0x55, sizeof result);
        link_open_decide(r.link, r.call_state, r.credentials, &result);
        EXPECT_EQ(r.action, result.action) << r.why;
        EXPECT_STREQ(r.number, result.number) << r.why;
        EXPECT_STREQ(r.status, result.status) << r.why;
        EXPECT_EQ(r.status_ms, result.status_ms) << r.why;
    }
}

// The second argument is the count of schemes left to another program, as links_register returns
// it. Any nonzero count while enabling gives the Default apps hint; when disabling, the count is
// ignored.
TEST(LinkCommands, LinksCheckBoxSaysWhatTheRegistrationDid)
{
    EXPECT_STREQ(L"tel: and sip: links now open in Nuv Phone (you still press Call).",
                 links_checkbox_text(1, 0));
    for (int32_t left_alone : {1, 2})
        EXPECT_STREQ(L"Another program handles tel:/sip: links. Choose Nuv Phone in Windows "
                     L"Default apps.",
                     links_checkbox_text(1, left_alone));
    for (int32_t left_alone : {0, 1, 2})
        EXPECT_STREQ(L"Nuv Phone no longer opens tel: and sip: links.",
                     links_checkbox_text(0, left_alone));
}

TEST(LinkCommands, AreFormedFromThePathUpToItsLongest)
{
    link_commands c;
    ASSERT_EQ(0, link_commands_form(L"C:\\Apps\\NuvPhone.exe", &c));
    EXPECT_STREQ(L"\"C:\\Apps\\NuvPhone.exe\" --url \"%1\"", c.open);
    EXPECT_STREQ(L"\"C:\\Apps\\NuvPhone.exe\",0", c.icon);
    EXPECT_STREQ(L"\"C:\\Apps\\NuvPhone.exe\" --tray", c.run);

    // The path is 3 characters for C:\, 243 for the folder and 13 for \nuvphone.exe, making 259.
    // The open command adds two quotes, " --url " (7) and the quoted %1 (4) for 272; the icon adds
    // quotes and ",0" for 263; the run command adds quotes and " --tray" for 268.
    const std::wstring longest = L"C:\\" + std::wstring(243, L'x') + L"\\nuvphone.exe";
    ASSERT_EQ(259u, longest.size());
    ASSERT_EQ(0, link_commands_form(longest.c_str(), &c));
    EXPECT_EQ(272u, wcslen(c.open)) << "the open command at its longest is whole";
    EXPECT_EQ(263u, wcslen(c.icon));
    EXPECT_EQ(268u, wcslen(c.run));

    // One character more, 260, is refused with -1 and leaves the open command empty rather than
    // cut; empty and null paths are refused the same way.
    EXPECT_EQ(-1, link_commands_form((longest + L"e").c_str(), &c));
    EXPECT_STREQ(L"", c.open);
    EXPECT_EQ(-1, link_commands_form(L"", &c));
    EXPECT_EQ(-1, link_commands_form(nullptr, &c));
}

// All registry rows use this install path; open_command and icon are the texts link_commands_form
// makes from it, as the test above shows for another path.
const wchar_t program[] = L"C:\\Program Files\\Nuv Phone\\nuvphone.exe";
const wchar_t open_command[] = L"\"C:\\Program Files\\Nuv Phone\\nuvphone.exe\" --url \"%1\"";
const wchar_t icon[] = L"\"C:\\Program Files\\Nuv Phone\\nuvphone.exe\",0";
// This is another program's handler, used as a seed; unlike the older copy's command below, it
// names no NuvPhone.exe.
const wchar_t other_command[] = L"\"C:\\Other\\dialer.exe\" \"%1\"";
// This is the product's Capabilities key under HKEY_CURRENT_USER; the RegisteredApplications value
// points to it, and removal deletes it.
const wchar_t capabilities[] = L"Software\\Halvoro\\Nuv Phone\\Capabilities";

std::wstring scheme_key(const wchar_t* scheme)
{
    return std::wstring(L"Software\\Classes\\") + scheme;
}

std::wstring command_key(const wchar_t* scheme)
{
    return scheme_key(scheme) + L"\\shell\\open\\command";
}

// Windows records the user's chosen ProgId for a scheme under this key, so a seed here stands for
// the user's choice in Default apps.
std::wstring choice_key(const wchar_t* scheme)
{
    return std::wstring(L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\")
           + scheme + L"\\UserChoice";
}

// The helper writes the text with its terminator, (size + 1) wide characters. The type defaults to
// REG_SZ, and REG_EXPAND_SZ seeds pass it explicitly. A failed ASSERT here ends only this helper,
// not the calling test.
void reg_set(HKEY root, const std::wstring& subkey, const wchar_t* name, const std::wstring& text,
             DWORD type = REG_SZ)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, subkey.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL,
                                             &key, NULL));
    RegSetValueExW(key, name, 0, type, (const BYTE*)text.c_str(),
                   (DWORD)((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void reg_set_dword(HKEY root, const std::wstring& subkey, const wchar_t* name, DWORD value)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, subkey.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL,
                                             &key, NULL));
    RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(key);
}

// The value as text, "<absent>" when the key or the value is missing.
std::wstring reg_get(HKEY root, const std::wstring& subkey, const wchar_t* name)
{
    wchar_t text[1024] = L"";
    // bytes leaves one wide character spare so the buffer stays terminated. RRF_NOEXPAND returns
    // REG_EXPAND_SZ values unexpanded, so %ProgramFiles% compares as seeded. A value of any other
    // type, or one longer than the buffer, reads as <absent>.
    DWORD bytes = sizeof text - sizeof(wchar_t);
    if (RegGetValueW(root, subkey.c_str(), name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ
                                                    | RRF_NOEXPAND, NULL, text, &bytes)
        != ERROR_SUCCESS)
        return L"<absent>";
    return text;
}

bool key_exists(HKEY root, const std::wstring& subkey)
{
    HKEY key;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void value_delete(HKEY root, const std::wstring& subkey, const wchar_t* name)
{
    HKEY key;
    // A missing key is no error here, since there is then no value to delete.
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key, name);
    RegCloseKey(key);
}

// Everything any row seeds or the program writes, in both hives.
void registry_clean(void)
{
    // This runs in SetUp, in TearDown and before each table row, so every row starts with no
    // handler, no user choice and no product keys. The machine-wide defaults key itself stays;
    // only its two default values are removed.
    for (const wchar_t* scheme : {L"tel", L"sip"}) {
        RegDeleteTreeW(HKEY_CURRENT_USER, scheme_key(scheme).c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, scheme_key(scheme).c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, choice_key(scheme).c_str());
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\NuvPhone.URL");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Halvoro");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\RegisteredApplications");
    value_delete(HKEY_CURRENT_USER, run_key, L"Nuv Phone");
    value_delete(HKEY_LOCAL_MACHINE, admin_defaults_key, L"LinksDefault");
    value_delete(HKEY_LOCAL_MACHINE, admin_defaults_key, L"AutostartDefault");
}

class LinksRegistry : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        registry_clean();
    }
    void TearDown() override
    {
        registry_clean();
        DataFolderTest::TearDown();
    }

    std::wstring ini_text(const wchar_t* key)
    {
        wchar_t text[64] = L"";
        // This reads the Settings section of the fixture's settings file and gives <absent> when
        // the key is missing.
        ini_read_text(L"Settings", key, L"<absent>", text, 64);
        return text;
    }

    // The scheme holds this program's four values.
    static void expect_scheme_ours(const wchar_t* scheme, const char* why)
    {
        EXPECT_EQ(std::wstring(L"URL:") + scheme + L" link",
                  reg_get(HKEY_CURRENT_USER, scheme_key(scheme), NULL))
            << why;
        // URL Protocol must exist with empty text; a missing value would read as <absent> and
        // fail.
        EXPECT_EQ(L"", reg_get(HKEY_CURRENT_USER, scheme_key(scheme), L"URL Protocol")) << why;
        EXPECT_EQ(icon, reg_get(HKEY_CURRENT_USER, scheme_key(scheme) + L"\\DefaultIcon", NULL))
            << why;
        EXPECT_EQ(open_command, reg_get(HKEY_CURRENT_USER, command_key(scheme), NULL)) << why;
    }

    // The ProgID, the capabilities and RegisteredApplications, written whatever the schemes.
    static void expect_prog_id_and_capabilities(const char* why)
    {
        const std::wstring prog_id = L"Software\\Classes\\NuvPhone.URL";
        EXPECT_EQ(L"Nuv Phone link", reg_get(HKEY_CURRENT_USER, prog_id, NULL)) << why;
        EXPECT_EQ(icon, reg_get(HKEY_CURRENT_USER, prog_id + L"\\DefaultIcon", NULL)) << why;
        EXPECT_EQ(open_command, reg_get(HKEY_CURRENT_USER, prog_id + L"\\shell\\open\\command",
                                        NULL))
            << why;
        EXPECT_EQ(L"Nuv Phone", reg_get(HKEY_CURRENT_USER, capabilities, L"ApplicationName"))
            << why;
        EXPECT_EQ(L"Halvoro softphone",
                  reg_get(HKEY_CURRENT_USER, capabilities, L"ApplicationDescription"))
            << why;
        for (const wchar_t* scheme : {L"tel", L"sip"})
            EXPECT_EQ(L"NuvPhone.URL",
                      reg_get(HKEY_CURRENT_USER, std::wstring(capabilities) + L"\\URLAssociations",
                              scheme))
                << why;
        EXPECT_EQ(capabilities,
                  reg_get(HKEY_CURRENT_USER, L"Software\\RegisteredApplications", L"Nuv Phone"))
            << why;
    }
};

struct Seed {
    // Each Seed is one registry value a row writes before registering; type lets a row seed
    // REG_EXPAND_SZ as well as REG_SZ.
    HKEY root;
    std::wstring subkey;
    const wchar_t* name;
    std::wstring text;
    DWORD type;
    bool kept;  // another program's value, or one this program only reads: never changed
};

TEST_F(LinksRegistry, RegisteringLeavesOtherProgramsSchemesAlone)
{
    // An older copy's command naming NuvPhone.exe in another folder counts as this program's and
    // is overwritten. upper_own, the current command in capitals, shows that the comparison
    // ignores letter case.
    const std::wstring older = L"\"C:\\Old Copy\\NuvPhone.exe\" --url \"%1\"";
    std::wstring upper_own = open_command;
    for (wchar_t& c : upper_own)
        c = towupper(c);
    const struct {
        const char* why;
        std::vector<Seed> seeds;
        // This is the count links_register returns: how many of tel and sip it left to another
        // program.
        int32_t left_alone;
        bool tel_ours, sip_ours;
        std::wstring tel_command;  // the user's tel command afterwards, when not ours
    } rows[] = {
        {"nothing registered anywhere", {}, 0, true, true, L""},
        {"another program's per-user tel command",
         {{HKEY_CURRENT_USER, command_key(L"tel"), NULL, other_command, REG_SZ, true}}, 1, false,
         true, other_command},
        {"an older copy's command names NuvPhone.exe in another folder",
         {{HKEY_CURRENT_USER, command_key(L"tel"), NULL, older, REG_SZ, false}}, 0, true, true,
         L""},
        {"this copy's own command in other letter case",
         {{HKEY_CURRENT_USER, command_key(L"tel"), NULL, upper_own, REG_SZ, false}}, 0, true,
         true, L""},
        {"a per-user command that cannot be read as REG_SZ is another program's",
         {{HKEY_CURRENT_USER, command_key(L"tel"), NULL, L"%ProgramFiles%\\x.exe \"%1\"",
           REG_EXPAND_SZ, true}},
         1, false, true, L"%ProgramFiles%\\x.exe \"%1\""},
        {"a machine-wide tel handler blocks even when the user chose this program",
         {{HKEY_LOCAL_MACHINE, command_key(L"tel"), NULL, other_command, REG_SZ, true},
          {HKEY_CURRENT_USER, choice_key(L"tel"), L"ProgId", L"nuvphone.url", REG_SZ, true}},
         1, false, true, L"<absent>"},
        {"a machine-wide REG_EXPAND_SZ handler blocks too",
         {{HKEY_LOCAL_MACHINE, command_key(L"sip"), NULL, L"%SystemRoot%\\sip.exe %1",
           REG_EXPAND_SZ, true}},
         1, true, false, L""},
        {"a machine-wide command of this program does not block",
         {{HKEY_LOCAL_MACHINE, command_key(L"tel"), NULL, older, REG_SZ, true}}, 0, true, true,
         L""},
        {"the user chose another program for both",
         {{HKEY_CURRENT_USER, choice_key(L"tel"), L"ProgId", L"Skype.tel", REG_SZ, true},
          {HKEY_CURRENT_USER, choice_key(L"sip"), L"ProgId", L"Teams.sip", REG_SZ, true}},
         2, false, false, L"<absent>"},
        {"the user's choice of this program in other letter case",
         {{HKEY_CURRENT_USER, choice_key(L"tel"), L"ProgId", L"NUVPHONE.url", REG_SZ, true}}, 0,
         true, true, L""},
    };
    for (const auto& r : rows) {
        // Each row starts from a clean registry, so the seeds of earlier rows cannot leak into it.
        registry_clean();
        for (const Seed& s : r.seeds)
            reg_set(s.root, s.subkey, s.name, s.text, s.type);
        // The rows trace what blocks a scheme: another program's per-user command, or one not
        // readable as REG_SZ; a machine-wide handler of either string type that is not this
        // program's; or a UserChoice ProgId other than NuvPhone.URL in any letter case. A user
        // choice of this program does not outweigh a machine-wide handler.
        EXPECT_EQ(r.left_alone, links_register(program, 1)) << r.why;
        if (r.tel_ours)
            expect_scheme_ours(L"tel", r.why);
        else
            EXPECT_EQ(r.tel_command, reg_get(HKEY_CURRENT_USER, command_key(L"tel"), NULL))
                << r.why;
        if (r.sip_ours)
            expect_scheme_ours(L"sip", r.why);
        else
            EXPECT_NE(open_command, reg_get(HKEY_CURRENT_USER, command_key(L"sip"), NULL))
                << r.why;
        // The ProgID, the capabilities and the Links setting are written even when both schemes
        // are left alone.
        expect_prog_id_and_capabilities(r.why);
        EXPECT_EQ(L"1", ini_text(L"Links")) << r.why;
        // Values marked kept, including machine-wide handlers and user choices, must read back
        // exactly as seeded.
        for (const Seed& s : r.seeds) {
            if (s.kept) {
                EXPECT_EQ(s.text, reg_get(s.root, s.subkey, s.name)) << r.why << ": a kept value";
            }
        }
    }
}

TEST_F(LinksRegistry, RemovingDeletesOnlyThisProgramsKeys)
{
    // Another program owns sip for this user; this program registered tel.
    reg_set(HKEY_CURRENT_USER, command_key(L"sip"), NULL, other_command);
    reg_set(HKEY_CURRENT_USER, scheme_key(L"sip"), NULL, L"URL:sip link");
    reg_set(HKEY_CURRENT_USER, L"Software\\RegisteredApplications", L"Dialer",
            L"Software\\Dialer\\Capabilities");
    reg_set(HKEY_CURRENT_USER, L"Software\\Halvoro\\Nuv Phone", L"Kept", L"1");
    // The result is 1 because sip belongs to another program; tel gets this program's command.
    ASSERT_EQ(1, links_register(program, 1));
    ASSERT_EQ(open_command, reg_get(HKEY_CURRENT_USER, command_key(L"tel"), NULL));

    // Removing returns 0, deletes the tel scheme, the ProgID, the Capabilities key and the
    // RegisteredApplications value, and writes Links=0; the lines after this check what it must
    // leave in place.
    EXPECT_EQ(0, links_register(program, 0));
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, scheme_key(L"tel"))) << "this program's scheme";
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, L"Software\\Classes\\NuvPhone.URL"));
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, capabilities));
    EXPECT_EQ(L"<absent>",
              reg_get(HKEY_CURRENT_USER, L"Software\\RegisteredApplications", L"Nuv Phone"));
    EXPECT_EQ(L"0", ini_text(L"Links"));

    EXPECT_EQ(other_command, reg_get(HKEY_CURRENT_USER, command_key(L"sip"), NULL));
    EXPECT_EQ(L"URL:sip link", reg_get(HKEY_CURRENT_USER, scheme_key(L"sip"), NULL));
    EXPECT_EQ(L"Software\\Dialer\\Capabilities",
              reg_get(HKEY_CURRENT_USER, L"Software\\RegisteredApplications", L"Dialer"));
    EXPECT_EQ(L"1", reg_get(HKEY_CURRENT_USER, L"Software\\Halvoro\\Nuv Phone", L"Kept"))
        << "only the Capabilities key of the product's key goes";

    // An older copy's registration is this program's too; nothing else changes on a second
    // removal.
    reg_set(HKEY_CURRENT_USER, command_key(L"tel"), NULL, L"\"D:\\Old\\NuvPhone.exe\" --url \"%1\"");
    // The tel command now names an older copy's NuvPhone.exe, and removal still deletes the whole
    // tel key while sip stays.
    EXPECT_EQ(0, links_register(program, 0));
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, scheme_key(L"tel")));
    EXPECT_EQ(other_command, reg_get(HKEY_CURRENT_USER, command_key(L"sip"), NULL));
}

TEST_F(LinksRegistry, RunValueIsWrittenAndOnlyItIsDeleted)
{
    reg_set(HKEY_CURRENT_USER, run_key, L"Other Tool", L"\"C:\\Other\\tool.exe\"");
    // Enabling writes the Run value named Nuv Phone as the quoted path with --tray; disabling
    // deletes only that value and leaves Other Tool in place.
    autostart_set_for(program, 1);
    EXPECT_EQ(L"\"C:\\Program Files\\Nuv Phone\\nuvphone.exe\" --tray",
              reg_get(HKEY_CURRENT_USER, run_key, L"Nuv Phone"));
    autostart_set_for(program, 0);
    EXPECT_EQ(L"<absent>", reg_get(HKEY_CURRENT_USER, run_key, L"Nuv Phone"));
    EXPECT_EQ(L"\"C:\\Other\\tool.exe\"", reg_get(HKEY_CURRENT_USER, run_key, L"Other Tool"));
    autostart_set_for(program, 0);
    // Other Tool is a seed of this test only, and registry_clean would not remove it.
    value_delete(HKEY_CURRENT_USER, run_key, L"Other Tool");
}

// Only a REG_DWORD of 1 makes the defaults act: the links are registered, the Run value is written
// and Links becomes 1. In every row, acting or not, LinksInit and AutostartInit become 1.
TEST_F(LinksRegistry, FirstRunDefaultsActOnlyOnADwordOfOneAndOnlyOnce)
{
    const struct {
        const char* why;
        bool key;          // the machine-wide product key exists
        DWORD type;        // of both values; 0: the values are absent
        DWORD number;
        const wchar_t* text;
        bool acts;
    } rows[] = {
        {"no machine-wide key at all", false, 0, 0, nullptr, false},
        {"the key without the values", true, 0, 0, nullptr, false},
        {"\"1\" as text", true, REG_SZ, 0, L"1", false},
        {"the number 2", true, REG_DWORD, 2, nullptr, false},
        {"the number 0", true, REG_DWORD, 0, nullptr, false},
        {"the number 1", true, REG_DWORD, 1, nullptr, true},
    };
    for (const auto& r : rows) {
        registry_clean();
        // registry_clean removes only the two values, so the whole key is deleted here for the
        // rows that need it absent. The settings file is deleted too, so each row is a first run.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, admin_defaults_key);
        DeleteFileW(ini_path());
        if (r.key)
            reg_set(HKEY_LOCAL_MACHINE, admin_defaults_key, L"ExtraOrigins", L"");
        for (const wchar_t* name : {L"LinksDefault", L"AutostartDefault"}) {
            if (r.type == REG_DWORD)
                reg_set_dword(HKEY_LOCAL_MACHINE, admin_defaults_key, name, r.number);
            else if (r.type == REG_SZ)
                reg_set(HKEY_LOCAL_MACHINE, admin_defaults_key, name, r.text);
        }
        first_run_defaults_apply_for(program);
        EXPECT_EQ(L"1", ini_text(L"LinksInit")) << r.why;
        EXPECT_EQ(L"1", ini_text(L"AutostartInit")) << r.why;
        EXPECT_EQ(r.acts ? open_command : L"<absent>",
                  reg_get(HKEY_CURRENT_USER, command_key(L"tel"), NULL))
            << r.why;
        EXPECT_EQ(r.acts ? L"\"C:\\Program Files\\Nuv Phone\\nuvphone.exe\" --tray" : L"<absent>",
                  reg_get(HKEY_CURRENT_USER, run_key, L"Nuv Phone"))
            << r.why;
        EXPECT_EQ(r.acts ? L"1" : L"<absent>", ini_text(L"Links")) << r.why;
    }

    // Once per settings file: the user's later choice stands against the defaults.
    links_register(program, 0);
    autostart_set_for(program, 0);
    first_run_defaults_apply_for(program);
    EXPECT_EQ(L"<absent>", reg_get(HKEY_CURRENT_USER, command_key(L"tel"), NULL));
    EXPECT_EQ(L"<absent>", reg_get(HKEY_CURRENT_USER, run_key, L"Nuv Phone"));
    // The machine-wide key is deleted here because registry_clean in TearDown would leave it in
    // place.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, admin_defaults_key);
}

}  // namespace
