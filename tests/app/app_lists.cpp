// The real program's History and Contacts pages driven as a user would: the lists read back
// through memory in the program's own process (a list view's texts and rectangles come only
// by pointer), its confirmation boxes answered, its files read back, and the rows' colours
// read from the screen.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/paint_palette.h"
#include "app_fixture.h"
#include "app_listview.h"
#include "app_process.h"
#include "support/sip_peers.h"
#include "support/test_paths.h"

namespace {

// The step limit, under this driver's name.
const DWORD WAIT_MS = STEP_TIMEOUT_MS;

// The driver sees the screen as the program does.
const BOOL dpi_aware = SetProcessDPIAware();

class AppLists : public AppProcesses {
protected:
    // A fresh data folder with a stored account and these files (each written when not null).
    void prepare(const char* settings, const char* contacts, const char* history)
    {
        folder_new(L"lists");
        file_write(L"nuvphone.ini",
                   std::string("[Account]\r\nUsername=alice\r\nPassword=secret\r\nDomain=127.0.0.1\r\n") + settings);
        if (contacts)
            file_write(L"contacts.txt", contacts);
        if (history)
            file_write(L"history.txt", history);
    }

    std::wstring setting(const wchar_t* section, const wchar_t* key)
    {
        return ini_read(section, key, L"<absent>");
    }

    void start()
    {
        ASSERT_NE(nullptr, program_start(L"--null-audio"));
        sync();
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
        sync();
    }

    int rows(int list_id) { return (int)SendMessageW(control(list_id), LVM_GETITEMCOUNT, 0, 0); }

    // Clicks a button that opens the program's question box, checks its text and answers it.
    void confirm(int id, const wchar_t* question, int answer)
    {
        PostMessageW(control(id), BM_CLICK, 0, 0);
        HWND box = app_window_wait(app, L"#32770", true, WAIT_MS);
        ASSERT_NE(nullptr, box) << "no question";
        EXPECT_EQ(std::wstring(question), box_text(box, WAIT_MS));
        PostMessageW(box, WM_COMMAND, answer, 0);
        ASSERT_TRUE(wait_for(WAIT_MS, [&] { return !IsWindow(box); })) << "the box stayed open";
        sync();
    }

    // The window as it shows now, kept as "<name>.png" in the session's artifact folder.
    void shot(const wchar_t* name)
    {
        RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        sync();
        app_screenshot(name);
    }

    // The row whose first column reads `text`, or -1.
    int row_named(RemoteBlock& remote, int list_id, const std::wstring& text, int column = 0)
    {
        for (int row = 0; row < rows(list_id); row++)
            if (remote.text(control(list_id), row, column) == text)
                return row;
        return -1;
    }
};

// The two files begin with UTF-8's mark.
const std::string bom = "\xEF\xBB\xBF";

// A history.txt line: kind|time|duration|number|name.
std::string history_line(int kind, long long time, int duration, const char* number,
                         const char* name)
{
    return std::to_string(kind) + "|" + std::to_string(time) + "|" + std::to_string(duration) +
           "|" + number + "|" + name + "\n";
}

// The lines of a history.txt the program wrote (CR LF, after the byte-order mark).
std::vector<std::string> history_lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t at = bytes.rfind(bom, 0) == 0 ? bom.size() : 0;
    for (size_t end; at < bytes.size(); at = end + 2) {
        end = bytes.find("\r\n", at);
        if (end == std::string::npos)
            end = bytes.size();
        lines.push_back(bytes.substr(at, end - at));
    }
    return lines;
}

TEST_F(AppLists, ContactAddedFoundEditedGivenAKeyAndDeleted)
{
    prepare("", "Bob|0123456789|3\n", NULL);
    start();
    RemoteBlock remote(app.process);
    ASSERT_TRUE(remote.ok());
    ASSERT_TRUE(click(ID_TABS + PAGE_CONTACTS));
    ASSERT_EQ(1, rows(ID_CONTACTS_LIST)) << "the stored contact is listed at start";

    type(ID_CONTACT_NAME_EDIT, L"Alice");
    type(ID_CONTACT_NUMBER_EDIT, L"(030) 555-12");
    ASSERT_TRUE(click(ID_CONTACT_ADD_BUTTON));
    EXPECT_EQ(bom + "Bob|0123456789|3\r\nAlice|03055512|0\r\n", file_read(L"contacts.txt"));
    EXPECT_EQ(L"", text_of(ID_CONTACT_NAME_EDIT)) << "the form is emptied";
    ASSERT_EQ(2, rows(ID_CONTACTS_LIST));
    EXPECT_EQ(L"Alice", remote.text(control(ID_CONTACTS_LIST), 0, 0)) << "rows sorted by name";
    EXPECT_EQ(L"3", remote.text(control(ID_CONTACTS_LIST), 1, 2)) << "Bob's speed key";

    const struct {
        const wchar_t* search;
        int rows;
        const char* why;
    } searches[] = {
        {L"ALI", 1, "a name in another case"},
        {L" 555-1 ", 1, "digits across the number's grouping, blanks trimmed"},
        {L"4567 8", 1, "digits with a blank"},
        {L"+49", 0, "a plus never matches by number"},
        {L"", 2, "an empty search lists everyone"},
    };
    for (const auto& s : searches) {
        type(ID_CONTACT_SEARCH_EDIT, s.search);
        EXPECT_EQ(s.rows, rows(ID_CONTACTS_LIST)) << s.why;
    }

    // Alice edited: a new name and Bob's speed key 3, which Bob loses.
    remote.select(control(ID_CONTACTS_LIST), row_named(remote, ID_CONTACTS_LIST, L"Alice"));
    ASSERT_TRUE(click(ID_CONTACT_EDIT_BUTTON));
    EXPECT_EQ(L"Alice", text_of(ID_CONTACT_NAME_EDIT));
    EXPECT_EQ(L"03055512", text_of(ID_CONTACT_NUMBER_EDIT));
    EXPECT_EQ(L"Update", text_of(ID_CONTACT_ADD_BUTTON));
    type(ID_CONTACT_NAME_EDIT, L"Alice Brown");
    SendMessageW(control(ID_SPEED_KEY_COMBO), CB_SETCURSEL, 3, 0);
    // Enter in the form's fields saves, as the button does; a click gives the name its focus.
    PostMessageW(control(ID_CONTACT_NAME_EDIT), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageW(control(ID_CONTACT_NAME_EDIT), WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    PostMessageW(control(ID_CONTACT_NAME_EDIT), WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(control(ID_CONTACT_NAME_EDIT), WM_KEYUP, VK_RETURN, 0xC01C0001);
    EXPECT_TRUE(wait_for(WAIT_MS, [&] { return text_of(ID_CONTACT_ADD_BUTTON) == L"Add"; }));
    EXPECT_EQ(bom + "Bob|0123456789|0\r\nAlice Brown|03055512|3\r\n", file_read(L"contacts.txt"));
    EXPECT_EQ(L"Add", text_of(ID_CONTACT_ADD_BUTTON));
    ASSERT_EQ(2, rows(ID_CONTACTS_LIST)) << "updated in place, not added";
    int alice = row_named(remote, ID_CONTACTS_LIST, L"Alice Brown");
    ASSERT_LE(0, alice);
    EXPECT_EQ(L"3", remote.text(control(ID_CONTACTS_LIST), alice, 2));
    shot(L"lists-contacts");

    // Adding Bob's number again is refused and changes nothing.
    type(ID_CONTACT_NUMBER_EDIT, L"012 345 6789");
    ASSERT_TRUE(click(ID_CONTACT_ADD_BUTTON));
    EXPECT_EQ(2, rows(ID_CONTACTS_LIST));

    // Deleting asks first; No keeps the contact, Yes removes it.
    remote.select(control(ID_CONTACTS_LIST), alice);
    confirm(ID_CONTACT_DELETE_BUTTON, L"Delete Alice Brown?", IDNO);
    EXPECT_EQ(2, rows(ID_CONTACTS_LIST));
    confirm(ID_CONTACT_DELETE_BUTTON, L"Delete Alice Brown?", IDYES);
    EXPECT_EQ(1, rows(ID_CONTACTS_LIST));
    EXPECT_EQ(bom + "Bob|0123456789|0\r\n", file_read(L"contacts.txt"));

    // Without a selection Delete asks nothing: the click finishes with no box open.
    SendMessageW(control(ID_CONTACTS_LIST), LVM_DELETEALLITEMS, 0, 0);
    ASSERT_TRUE(click(ID_CONTACT_DELETE_BUTTON));
    EXPECT_EQ(bom + "Bob|0123456789|0\r\n", file_read(L"contacts.txt"));
}

// A visible message box of the process other than `other`, or null.
HWND box_other_than(DWORD pid, HWND other)
{
    for (HWND box : app_windows_of(pid, L"#32770", true))
        if (box != other)
            return box;
    return NULL;
}

TEST_F(AppLists, DeleteAfterItsBoxRemovesTheContactItAskedAboutThoughTheListChangedMeanwhile)
{
    prepare("", "Ann|100|0\nBob|200|0\nCy|300|0\n", NULL);
    start();
    RemoteBlock remote(app.process);
    ASSERT_TRUE(remote.ok());
    ASSERT_TRUE(click(ID_TABS + PAGE_CONTACTS));
    ASSERT_EQ(3, rows(ID_CONTACTS_LIST));

    // Delete asks about Bob, the second contact.
    remote.select(control(ID_CONTACTS_LIST), row_named(remote, ID_CONTACTS_LIST, L"Bob"));
    PostMessageW(control(ID_CONTACT_DELETE_BUTTON), BM_CLICK, 0, 0);
    HWND first = NULL;
    ASSERT_TRUE(wait_for(WAIT_MS, [&] { return (first = box_other_than(app.pid, NULL)) != NULL; }))
        << "no question";
    EXPECT_EQ(L"Delete Bob?", box_text(first, WAIT_MS));

    // Under that box Ann is deleted, as a Delete the window took while the box was open.
    remote.select(control(ID_CONTACTS_LIST), row_named(remote, ID_CONTACTS_LIST, L"Ann"));
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(ID_CONTACT_DELETE_BUTTON, BN_CLICKED),
                 (LPARAM)control(ID_CONTACT_DELETE_BUTTON));
    HWND second = NULL;
    ASSERT_TRUE(wait_for(WAIT_MS, [&] { return (second = box_other_than(app.pid, first)) != NULL; }))
        << "no second question";
    EXPECT_EQ(L"Delete Ann?", box_text(second, WAIT_MS));
    PostMessageW(second, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(wait_for(WAIT_MS, [&] { return !IsWindow(second); }));
    // The delete follows the box's end before the program's thread reads a message again.
    sync();
    ASSERT_EQ(bom + "Bob|200|0\r\nCy|300|0\r\n", file_read(L"contacts.txt"));

    // Yes to the first box deletes Bob, whose place Cy has taken meanwhile.
    PostMessageW(first, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(wait_for(WAIT_MS, [&] { return !IsWindow(first); }));
    sync();
    EXPECT_EQ(bom + "Cy|300|0\r\n", file_read(L"contacts.txt"));
    ASSERT_EQ(1, rows(ID_CONTACTS_LIST));
    EXPECT_EQ(L"Cy", remote.text(control(ID_CONTACTS_LIST), 0, 0));
}

// The file dialog's name field: its only visible edit, wherever the dialog nests it.
BOOL CALLBACK visible_edit_step(HWND child, LPARAM found)
{
    wchar_t name[16] = L"";
    GetClassNameW(child, name, 16);
    if (_wcsicmp(name, L"Edit") != 0 || !IsWindowVisible(child))
        return TRUE;
    *(HWND*)found = child;
    return FALSE;
}
HWND file_name_field(HWND dialog)
{
    HWND field = NULL;
    EnumChildWindows(dialog, visible_edit_step, (LPARAM)&field);
    return field;
}

TEST_F(AppLists, ImportThroughTheFileDialogAddsContactsAndReports)
{
    // One new contact, Bob's number again (another form), a row without a number, and a
    // name with an accent, in UTF-8 without a mark.
    prepare("", "Bob|0123456789|0\n", NULL);
    file_write(L"import.csv", "Name,Phone\r\nAnn,030 555 12\r\nBobby,0123-456789\r\n"
                              "Nobody,\r\nJos\xC3\xA9,+27 11 555 0101\r\n");
    start();
    ASSERT_TRUE(click(ID_TABS + PAGE_CONTACTS));

    PostMessageW(control(ID_IMPORT_CSV_BUTTON), BM_CLICK, 0, 0);
    HWND dialog = app_window_wait(app, L"#32770", true, WAIT_MS);
    ASSERT_NE(nullptr, dialog) << "no file dialog";
    wchar_t title[64] = L"";
    GetWindowTextW(dialog, title, 64);
    EXPECT_STREQ(L"Import contacts (CSV: name, number)", title);
    HWND field = NULL;
    wait_for(WAIT_MS, [&] { return (field = file_name_field(dialog)) != NULL; });
    ASSERT_NE(nullptr, field) << "no file name field";
    std::wstring path = folder + L"\\import.csv";
    SendMessageW(field, WM_SETTEXT, 0, (LPARAM)path.c_str());
    // Enter in the name field is the dialog's default button.
    PostMessageW(field, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(field, WM_KEYUP, VK_RETURN, 0xC01C0001);

    ASSERT_TRUE(wait_for(WAIT_MS, [&] { return !IsWindow(dialog); })) << "the file dialog stayed open";
    HWND result = app_window_wait(app, L"#32770", true, WAIT_MS);
    ASSERT_NE(nullptr, result) << "no result box";
    GetWindowTextW(result, title, 64);
    EXPECT_STREQ(L"Nuv Phone \x2013 Import contacts", title);
    EXPECT_EQ(std::wstring(L"Imported 2 contacts.\n\nSkipped: 1 row without a valid phone number, 1 "
                           L"already in your contacts."),
              box_text(result, WAIT_MS));
    PostMessageW(result, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(wait_for(WAIT_MS, [&] { return !IsWindow(result); })) << "the box stayed open";
    sync();
    EXPECT_EQ(3, rows(ID_CONTACTS_LIST));
    EXPECT_EQ(bom + "Bob|0123456789|0\r\nAnn|03055512|0\r\nJos\xC3\xA9|+27115550101|0\r\n",
              file_read(L"contacts.txt"));
}

TEST_F(AppLists, DialSuggestionOffersAContactAndFillsTheDialBox)
{
    prepare("", "Bob Stone|0123456789|0\n", NULL);
    start();
    HWND link = control(ID_SUGGESTION_LINK);
    const struct {
        const wchar_t* typed;
        const wchar_t* caption;  // null: the link is hidden
    } cases[] = {
        {L"b", NULL},
        {L"sto", L"Bob Stone  \u00b7  0123456789"},
        {L"345 67", L"Bob Stone  \u00b7  0123456789"},
        {L"0123 456 789", L"Bob Stone"},
        {L"99", NULL},
    };
    for (const auto& c : cases) {
        type(ID_DIAL_BOX, c.typed);
        EXPECT_EQ(c.caption != NULL, IsWindowVisible(link) != 0) << "typed " << (int)wcslen(c.typed);
        if (c.caption) {
            EXPECT_EQ(c.caption, text_of(ID_SUGGESTION_LINK));
        }
    }
    type(ID_DIAL_BOX, L"sto");
    ASSERT_TRUE(click(ID_SUGGESTION_LINK));
    EXPECT_EQ(L"0123456789", text_of(ID_DIAL_BOX));
    ASSERT_TRUE(click(ID_TABS + PAGE_CONTACTS));
    EXPECT_FALSE(IsWindowVisible(link)) << "never on another page";
}

TEST_F(AppLists, HistoryListsFiltersAndDrawsMissedCallsRed)
{
    const long long now = (long long)time(NULL);
    std::string history = history_line(2, now - 60, 0, "0123456789", "") +
                          history_line(0, now - 3600, 5, "555", "Carol") +
                          history_line(1, now - 3 * 86400, 75 * 60, "777", "") +
                          history_line(0, now - 4 * 86400, 0, "888", "Dave") +
                          history_line(2, now - 5 * 86400, 0, "999", "");
    // Three days ago was seen: one missed call is newer.
    std::string seen = "[Settings]\r\nMissedSeen=" + std::to_string(now - 4 * 86400) + "\r\n";
    prepare(seen.c_str(), "Bob|0123456789|0\n", history.c_str());
    start();
    RemoteBlock remote(app.process);
    ASSERT_TRUE(remote.ok());
    HWND list = control(ID_HISTORY_LIST);

    long long before = (long long)time(NULL);
    ASSERT_TRUE(click(ID_TABS + PAGE_HISTORY));
    long long after = (long long)time(NULL);
    long long missed_seen = _wtoi64(setting(L"Settings", L"MissedSeen").c_str());
    EXPECT_LE(before, missed_seen);
    EXPECT_GE(after, missed_seen);

    ASSERT_EQ(5, rows(ID_HISTORY_LIST));
    const struct {
        const wchar_t* kind;
        const wchar_t* name;
        const wchar_t* talk;
    } expected[] = {
        {L"Missed", L"Bob", L""},    // no name stored: the contact's
        {L"In", L"Carol", L"0:05"},
        {L"Out", L"777", L"75:00"},  // minutes unlimited
        {L"In", L"Dave", L"0:00"},   // declined
        {L"Missed", L"999", L""},
    };
    for (int row = 0; row < 5; row++) {
        EXPECT_EQ(expected[row].kind, remote.text(list, row, 0)) << "row " << row;
        EXPECT_EQ(expected[row].name, remote.text(list, row, 1)) << "row " << row;
        EXPECT_EQ(expected[row].talk, remote.text(list, row, 3)) << "row " << row;
    }
    EXPECT_FALSE(remote.text(list, 2, 2).empty()) << "every row says when";

    // The missed row's text is red, the answered row's is not.
    SetForegroundWindow(window);
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    sync();
    int red_missed = 0;
    for (DWORD start = GetTickCount(); red_missed == 0 && GetTickCount() - start < WAIT_MS;
         Sleep(50))
        red_missed = row_pixels_of(window, list, remote.row_rect(list, 0), CLR_RED);
    EXPECT_LT(0, red_missed) << "a missed call's text is red";
    EXPECT_EQ(0, row_pixels_of(window, list, remote.row_rect(list, 1), CLR_RED));
    shot(L"lists-history");

    const struct {
        int filter;
        int rows;
    } filters[] = {
        {ID_FILTER_ALL + 1, 2}, {ID_FILTER_ALL + 2, 2}, {ID_FILTER_ALL + 3, 1}, {ID_FILTER_ALL, 5}};
    const int dpi = app_screen_dpi();
    for (const auto& f : filters) {
        ASSERT_TRUE(click(f.filter));
        EXPECT_EQ(f.rows, rows(ID_HISTORY_LIST)) << "filter " << f.filter;
        // The chosen filter's face is red, left of its caption.
        RECT r;
        GetWindowRect(control(f.filter), &r);
        MapWindowPoints(NULL, window, (POINT*)&r, 2);
        int y = (r.top + r.bottom) / 2, x = r.left + app_scaled(8, dpi);
        COLORREF face = 0;
        for (DWORD start = GetTickCount(); face != CLR_RED && GetTickCount() - start < WAIT_MS;
             Sleep(50))
            face = pixel_at(client_capture(window), window, x, y);
        EXPECT_EQ(CLR_RED, face) << "filter " << f.filter << " drawn as chosen";
        if (f.filter == ID_FILTER_ALL + 1)
            shot(L"lists-history-missed");
    }

    // The four columns fit inside the list: no horizontal scroll bar. The Time column holds
    // its title and a call of 75:00 whole, with a cell's margins (6 on either side).
    EXPECT_EQ(0, GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL);
    int time_width = (int)SendMessageW(list, LVM_GETCOLUMNWIDTH, 3, 0);
    for (const wchar_t* text : {L"Time", L"75:00"})
        EXPECT_LE(remote.string_width(list, text) + 12, time_width) << "Time column";
}

TEST_F(AppLists, ClearHistoryAsksThenEmptiesTheListAndShowsNoCallsYet)
{
    const long long now = (long long)time(NULL);
    std::string history;
    // Enough calls for a vertical scroll bar, which the columns must still fit beside.
    for (int i = 0; i < 40; i++)
        history += history_line(i % 3, now - 600 * i, i, "0123456789", "A caller with a long name");
    prepare("", "", history.c_str());
    start();
    HWND list = control(ID_HISTORY_LIST);
    ASSERT_TRUE(click(ID_TABS + PAGE_HISTORY));
    ASSERT_EQ(40, rows(ID_HISTORY_LIST));
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(0, GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL) << "beside a vertical scroll bar";

    confirm(ID_CLEAR_HISTORY_BUTTON, L"Clear the whole call history?", IDNO);
    EXPECT_EQ(40, rows(ID_HISTORY_LIST)) << "No changes nothing";
    confirm(ID_CLEAR_HISTORY_BUTTON, L"Clear the whole call history?", IDYES);
    EXPECT_EQ(0, rows(ID_HISTORY_LIST));
    EXPECT_EQ(bom, file_read(L"history.txt"));
    // An empty history leaves the window's "No calls yet" in sight.
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_TRUE(IsWindowVisible(control(ID_CLEAR_HISTORY_BUTTON)));
    ASSERT_TRUE(click(ID_TABS + PAGE_DIAL));
    ASSERT_TRUE(click(ID_TABS + PAGE_HISTORY));
    EXPECT_FALSE(IsWindowVisible(list)) << "nor when the page opens again";
}

// The width of what is drawn over the status line's yellow: the centred message's ink, from
// its leftmost to its rightmost pixel; 0 while no message shows.
int status_ink_width(HWND window)
{
    const int dpi = app_screen_dpi();
    const int top = app_scaled(568, dpi), rows = app_scaled(20, dpi);
    std::vector<DWORD> pixels = client_capture(window);
    RECT client;
    GetClientRect(window, &client);
    if (pixels.empty() || pixel_at(pixels, window, 1, top + 1) != CLR_YELLOW)
        return 0;
    int left = client.right, right = -1;
    for (int y = top + 1; y < top + rows - 1; y++)
        for (int x = 0; x < client.right; x++)
            if (pixel_at(pixels, window, x, y) != CLR_YELLOW) {
                left = x < left ? x : left;
                right = x > right ? x : right;
            }
    return right >= left ? right - left + 1 : 0;
}

// The width the status line's font gives a text: the program draws it in Segoe UI of 11
// pixels at 96 DPI (Wine substitutes the same face here as there).
int status_text_width(const wchar_t* text)
{
    HDC screen = GetDC(NULL);
    HFONT font = CreateFontW(-app_scaled(11, app_screen_dpi()), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                             FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size = {};
    GetTextExtentPoint32W(screen, text, (int)wcslen(text), &size);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(NULL, screen);
    return size.cx;
}

// The status line shows `text`, told by its width: a glyph's side bearings and smoothing
// make the ink a few pixels narrower or wider than the text's advance.
::testing::AssertionResult status_shows(HWND window, const wchar_t* text)
{
    const int want = status_text_width(text), slack = app_scaled(4, app_screen_dpi());
    int ink = 0;
    if (wait_for(WAIT_MS, [&] {
            RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
            ink = status_ink_width(window);
            return ink >= want - slack && ink <= want + slack;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the status line's ink is " << ink << " wide, not about "
                                         << want;
}

// Another program holds contacts.txt without delete sharing: the phone reads it, but cannot
// replace it. A contact saved then is said to be unsaved, kept in the list, and written with
// the next change once the file is free.
TEST_F(AppLists, AContactThatCouldNotBeWrittenIsToldAndWrittenWithTheNextChange)
{
    prepare("", "Bob|0123456789|0\n", NULL);
    start();
    ASSERT_TRUE(click(ID_TABS + PAGE_CONTACTS));
    ASSERT_NE(status_text_width(L"Contact saved."),
              status_text_width(L"Could not save contacts.txt. Next change retries."));
    HANDLE held = CreateFileW((folder + L"\\contacts.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    type(ID_CONTACT_NAME_EDIT, L"Alice");
    type(ID_CONTACT_NUMBER_EDIT, L"030 555 12");
    ASSERT_TRUE(click(ID_CONTACT_ADD_BUTTON));
    EXPECT_TRUE(status_shows(window, L"Could not save contacts.txt. Next change retries."));
    EXPECT_EQ(2, rows(ID_CONTACTS_LIST)) << "the list keeps the contact";
    CloseHandle(held);
    EXPECT_EQ("Bob|0123456789|0\n", file_read(L"contacts.txt"));

    type(ID_CONTACT_NAME_EDIT, L"Carol");
    type(ID_CONTACT_NUMBER_EDIT, L"030 555 13");
    ASSERT_TRUE(click(ID_CONTACT_ADD_BUTTON));
    EXPECT_EQ(bom + "Bob|0123456789|0\r\nAlice|03055512|0\r\nCarol|03055513|0\r\n",
              file_read(L"contacts.txt"));
}

// Contacts.txt held without sharing while the phone starts: a contact added then is refused
// and not listed, so that none can vanish when the file's contacts are met later; once the
// file is free the next one joins them.
TEST_F(AppLists, ContactsUnreadAtStartRefuseAContactUntilTheFileCanBeRead)
{
    prepare("", "Bob|0123456789|0\n", NULL);
    HANDLE held = CreateFileW((folder + L"\\contacts.txt").c_str(), GENERIC_READ, 0, NULL,
                              OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    start();
    ASSERT_TRUE(click(ID_TABS + PAGE_CONTACTS));
    EXPECT_EQ(0, rows(ID_CONTACTS_LIST)) << "the file could not be read";
    type(ID_CONTACT_NAME_EDIT, L"Alice");
    type(ID_CONTACT_NUMBER_EDIT, L"030 555 12");
    ASSERT_TRUE(click(ID_CONTACT_ADD_BUTTON));
    EXPECT_TRUE(status_shows(window, L"Could not read contacts.txt, so it was left as is."));
    EXPECT_EQ(0, rows(ID_CONTACTS_LIST)) << "nothing added";
    EXPECT_EQ(L"Alice", text_of(ID_CONTACT_NAME_EDIT)) << "the form keeps what was typed";
    CloseHandle(held);
    EXPECT_EQ("Bob|0123456789|0\n", file_read(L"contacts.txt"));

    ASSERT_TRUE(click(ID_CONTACT_ADD_BUTTON));
    EXPECT_EQ(2, rows(ID_CONTACTS_LIST));
    EXPECT_EQ(bom + "Bob|0123456789|0\r\nAlice|03055512|0\r\n", file_read(L"contacts.txt"));
}

// The contact form keeps no text cut short: the name edit takes what a contact keeps, and a
// number longer than that is refused, not stored shortened.
TEST_F(AppLists, TheContactFormKeepsNoTextCutShort)
{
    prepare("", "Bob|0123456789|0\n", NULL);
    start();
    ASSERT_TRUE(click(ID_TABS + PAGE_CONTACTS));
    // Typed: a limit holds typing, not text set whole.
    for (int i = 0; i < 70; i++)
        PostMessageW(control(ID_CONTACT_NAME_EDIT), WM_CHAR, L'n', 1);
    // A sent message overtakes posted ones: only a message posted after them shows them done.
    ASSERT_TRUE(app_loop_wait(window, STEP_TIMEOUT_MS)) << "the keys were not handled";
    EXPECT_EQ(std::wstring(63, L'n'), text_of(ID_CONTACT_NAME_EDIT));
    // 64 characters, of which the first 63 make a valid number.
    std::wstring number = L"0821234567";
    number += std::wstring(64 - number.size(), L' ');
    number.back() = L'8';
    type(ID_CONTACT_NUMBER_EDIT, number.c_str());
    ASSERT_TRUE(click(ID_CONTACT_ADD_BUTTON));
    EXPECT_TRUE(status_shows(window, L"That number is too long (at most 63 characters)."));
    EXPECT_EQ(1, rows(ID_CONTACTS_LIST));
    EXPECT_EQ("Bob|0123456789|0\n", file_read(L"contacts.txt"));
}

// A SIP server over TCP on 127.0.0.1 that reads each request and drops the connection
// without an answer: a call to it fails and is listed, as soon as the stack sees the drop,
// or at the INVITE transaction's end when it does not (a SIP wait). A refused connection would
// not do: the stack may learn of the refusal before the INVITE is handed to the connection,
// and then the dial itself is refused with a box and nothing is listed. A drop comes only
// after the INVITE.
class DroppingServer {
public:
    int port = 0;

    bool start()
    {
        WSADATA wsa;
        if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
            return false;
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof at;
        if (listener == INVALID_SOCKET || bind(listener, (sockaddr*)&at, sizeof at) != 0
            || listen(listener, 8) != 0 || getsockname(listener, (sockaddr*)&at, &size) != 0)
            return false;
        port = ntohs(at.sin_port);
        serving = std::thread([this] { serve(); });
        return true;
    }

    ~DroppingServer()
    {
        if (listener != INVALID_SOCKET)
            closesocket(listener);  // ends the accept
        if (serving.joinable())
            serving.join();
        WSACleanup();
    }

    // The URI that calls `user` at this server, as typed into the dial box.
    std::wstring uri(const wchar_t* user) const
    {
        return std::wstring(L"sip:") + user + L"@127.0.0.1:" + std::to_wstring(port)
               + L";transport=tcp";
    }

private:
    SOCKET listener = INVALID_SOCKET;
    std::thread serving;

    void serve()
    {
        for (;;) {
            SOCKET peer = accept(listener, NULL, NULL);
            if (peer == INVALID_SOCKET)
                return;
            // The whole head of the request, so that the drop comes after it was sent; a
            // connection that never completes it is dropped at the step limit, since the test
            // waits for this thread before it ends the program.
            const DWORD read_ms = WAIT_MS;
            setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, (const char*)&read_ms, sizeof read_ms);
            const DWORD began = GetTickCount();
            std::string got;
            char chunk[2048];
            int n = 0;
            while (got.find("\r\n\r\n") == std::string::npos && GetTickCount() - began < WAIT_MS
                   && (n = recv(peer, chunk, sizeof chunk, 0)) > 0)
                got.append(chunk, n);
            closesocket(peer);
        }
    }
};

// History.txt held without sharing while the phone starts: the calls that end while it is
// held are not written over it; once it is free the next call goes in front of them all,
// and none of the old calls is lost.
TEST_F(AppLists, HistoryHeldAtStartKeepsItsCallsOnceFree)
{
    DroppingServer server;
    ASSERT_TRUE(server.start());
    const long long now = (long long)time(NULL);
    std::string history = bom;
    for (int i = 1; i <= 7; i++)
        history += history_line(i % 3, now - 3600 * i, i, "0123456789", "Old");
    // Registration goes over TCP to a server that is not there; calls go to the server
    // that drops them.
    prepare("Transport=1\r\n", "", history.c_str());
    HANDLE held = CreateFileW((folder + L"\\history.txt").c_str(), GENERIC_READ, 0, NULL,
                              OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    start();
    ASSERT_TRUE(click(ID_TABS + PAGE_HISTORY));
    EXPECT_EQ(0, rows(ID_HISTORY_LIST)) << "the file could not be read";
    ASSERT_TRUE(click(ID_TABS + PAGE_DIAL));

    // A call placed and ended: listed, and the dial page back. The first call's start can
    // keep the program busy for a while (the stack's first connection), so the click is
    // posted and its end waited for: a SIP wait, since a drop the stack does not see ends
    // the call only at its transaction's time.
    auto call = [&](const wchar_t* user, int listed) {
        type(ID_DIAL_BOX, server.uri(user).c_str());
        PostMessageW(control(ID_CALL_BUTTON), BM_CLICK, 0, 0);
        ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] {
            return rows(ID_HISTORY_LIST) == listed && IsWindowVisible(control(ID_DIAL_BOX));
        })) << "the call to " << (int)wcslen(user) << " digits did not end";
    };
    call(L"201", 1);
    CloseHandle(held);
    EXPECT_EQ(history, file_read(L"history.txt"));

    call(L"202", 9);
    std::string after = file_read(L"history.txt");
    // The two new calls, newest first, placed ("1|"), then the seven old ones as they were.
    std::vector<std::string> lines = history_lines(after);
    ASSERT_EQ(9u, lines.size()) << after;
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(0u, lines[i].find("1|")) << after;
        std::string number = lines[i].substr(lines[i].find('|', lines[i].find('|', 2) + 1) + 1);
        EXPECT_EQ(0u, number.find(i == 0 ? "sip:202@" : "sip:201@")) << after;
    }
    for (int i = 1; i <= 7; i++) {
        std::string line = history_line(i % 3, now - 3600 * i, i, "0123456789", "Old");
        EXPECT_EQ(line.substr(0, line.size() - 1), lines[1 + i]) << after;
    }
    ASSERT_TRUE(click(ID_TABS + PAGE_HISTORY));
    EXPECT_EQ(9, rows(ID_HISTORY_LIST));
}

// A call whose write failed (history.txt held by another program that lets it be read but
// not replaced) is written once more when Windows ends the session, which ends the process
// without the usual shut-down, and at Exit; a store with nothing owed is left alone.
TEST_F(AppLists, CallsAFailedWriteLeftUnsavedAreWrittenAtTheSessionsEndAndAtExit)
{
    DroppingServer server;
    ASSERT_TRUE(server.start());
    const std::string old = bom + "1|1000|1|0123456789|Old\r\n";
    prepare("Transport=1\r\n", "", old.c_str());
    start();
    const std::wstring history_path = folder + L"\\history.txt";
    auto call_while_held = [&](const wchar_t* user, int listed) {
        HANDLE held = CreateFileW(history_path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                                  OPEN_EXISTING, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        const std::string before = file_read(L"history.txt");
        type(ID_DIAL_BOX, server.uri(user).c_str());
        PostMessageW(control(ID_CALL_BUTTON), BM_CLICK, 0, 0);
        bool ended = wait_for(SIP_STEP_MS, [&] {
            return rows(ID_HISTORY_LIST) == listed && IsWindowVisible(control(ID_DIAL_BOX));
        });
        CloseHandle(held);
        ASSERT_TRUE(ended) << "the call to " << (int)wcslen(user) << " digits did not end";
        sync();
        EXPECT_EQ(before, file_read(L"history.txt")) << "the write failed";
    };

    call_while_held(L"301", 2);
    DWORD_PTR answer = 0;
    ASSERT_NE(0, SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, WAIT_MS, &answer));
    std::vector<std::string> lines = history_lines(file_read(L"history.txt"));
    ASSERT_EQ(2u, lines.size()) << file_read(L"history.txt");
    EXPECT_NE(std::string::npos, lines[0].find("|sip:301@")) << lines[0];
    EXPECT_EQ("1|1000|1|0123456789|Old", lines[1]);

    call_while_held(L"302", 3);
    ASSERT_TRUE(app_tray_menu_pick(app, window, 3, WAIT_MS)) << "no tray menu, or no Exit";
    DWORD code = 99;
    ASSERT_TRUE(app_exit_wait(app, START_TIMEOUT_MS, &code)) << "Exit did not end the program";
    EXPECT_EQ(0u, code);
    lines = history_lines(file_read(L"history.txt"));
    ASSERT_EQ(3u, lines.size()) << file_read(L"history.txt");
    EXPECT_NE(std::string::npos, lines[0].find("|sip:302@")) << lines[0];
    EXPECT_NE(std::string::npos, lines[1].find("|sip:301@")) << lines[1];
    EXPECT_EQ("", file_read(L"contacts.txt")) << "no contact was owed: contacts.txt untouched";
}

}  // namespace
