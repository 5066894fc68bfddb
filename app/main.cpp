// The program's entry: the start-up in its fixed order, the message loop, the close button
// and the shut-down order.
#include "app/startup.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <string.h>
#include <wchar.h>

#include "app/core/account_rules.h"
#include "app/core/app_names.h"
#include "app/core/autostart.h"
#include "app/core/command_line.h"
#include "app/core/contacts_store.h"
#include "app/core/data_folder.h"
#include "app/core/history_store.h"
#include "app/core/phone_options.h"
#include "app/ui/account_screen.h"
#include "app/ui/advanced_page.h"
#include "app/ui/audio_devices.h"
#include "app/ui/audio_tests.h"
#include "app/ui/contacts_page.h"
#include "app/ui/controls.h"
#include "app/ui/crm_glue.h"
#include "app/ui/history_page.h"
#include "app/ui/links.h"
#include "app/ui/engine_sink.h"
#include "app/ui/main_window.h"
#include "app/ui/message_loop.h"
#include "app/ui/pages.h"
#include "app/ui/ring_sounds.h"
#include "app/core/secrets.h"
#include "app/core/settings.h"
#include "app/ui/single_instance.h"
#include "app/core/text_utf.h"
#include "app/ui/timers.h"
#include "app/ui/toast_window.h"
#include "app/ui/tray.h"
#include "app/ui/ui_scale.h"
#include "engine/engine.h"

enum {
    LOG_PATH_BYTES = 780,        // the log path as UTF-8 for the engine, NUL included
    EXIT_EVENT_COPIES_LEAKED = 3 // an engine event's or a CRM sink's copy was never freed
};

inline constexpr wchar_t text_data_folder_too_long[] =
    L"The data folder given with --data is too long; the default folder is used.";
inline constexpr wchar_t text_no_data_folder[] =
    L"No folder for the settings fits in a Windows path; Nuv Phone cannot start.";
inline constexpr wchar_t text_engine_failed[] =
    L"The phone engine could not start (network ports busy?).";
inline constexpr wchar_t text_no_window[] = L"Nuv Phone could not create its window.";

static struct {
    HINSTANCE instance;
    int32_t null_audio;
} app;

HINSTANCE app_instance(void)
{
    return app.instance;
}

int32_t null_audio(void)
{
    return app.null_audio;
}

// Finds and creates the data folder and sets the settings file's path. Returns 0, or -1
// when no folder fits (then nothing has been opened). *refused is set when the folder
// given with --data was too long.
static int32_t data_folder_resolve(const command_line* options, int32_t* refused)
{
    data_folder_inputs in = {};
    in.given = options->data_folder;
    in.given_cut = options->data_folder_cut;

    // A cut module path would name another folder.
    wchar_t module_path[MAX_PATH];
    wchar_t program_folder[DATA_FOLDER_UNITS];
    DWORD length = GetModuleFileNameW(NULL, module_path, MAX_PATH);
    if (length > 0 && length < MAX_PATH
        && data_folder_program(module_path, program_folder, DATA_FOLDER_UNITS) == 0) {
        in.program_folder = program_folder;
        wchar_t portable_ini[DATA_FOLDER_UNITS];
        if (data_folder_path(program_folder, data_file_settings, portable_ini,
                             DATA_FOLDER_UNITS) == 0)
            in.portable_ini_found = GetFileAttributesW(portable_ini) != INVALID_FILE_ATTRIBUTES;
    }
    wchar_t appdata[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathW(NULL, CSIDL_APPDATA, NULL, SHGFP_TYPE_CURRENT, appdata)))
        in.appdata = appdata;

    data_folder_choice choice;
    data_folder_choose(&in, &choice);
    *refused = choice.given_refused;
    if (choice.source == DATA_FOLDER_NONE)
        return -1;
    data_dir_set(choice.folder);
    CreateDirectoryW(data_dir(), NULL);
    return 0;
}

// The log path for the engine, or the empty text when no log is wanted or the path does
// not fit: --log, or else [Settings] Log.
static void log_path_form(int32_t log_option, char* out)
{
    out[0] = 0;
    if (!log_option && ini_read_int(L"Settings", L"Log", 0) == 0)
        return;
    wchar_t path[DATA_FOLDER_UNITS];
    if (data_folder_path(data_dir(), data_file_log, path, DATA_FOLDER_UNITS) != 0
        || text_to_utf8(path, out, LOG_PATH_BYTES) != TEXT_WHOLE)
        out[0] = 0;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    app.instance = instance;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    static command_line options;
    command_line_scan(argv ? argc : 0, argv, &options);
    app.null_audio = options.null_audio;

    // A start that met an instance on its way out goes on as the first once that one ended.
    if (!single_instance_claim() && !single_instance_hand_over(options.link, options.tray)) {
        LocalFree(argv);
        return 0;
    }

    int32_t data_folder_refused = 0;
    if (data_folder_resolve(&options, &data_folder_refused) != 0) {
        MessageBoxW(NULL, text_no_data_folder, main_window_title, MB_ICONERROR);
        LocalFree(argv);
        return 0;
    }
    char log_path_utf8[LOG_PATH_BYTES];
    log_path_form(options.log, log_path_utf8);

    settings_migrate();

    ui_dpi_read();
    gdiplus_start();
    fonts_create();
    logos_load(instance);
    ring_sounds_build();

    HWND window = main_window_register(instance) == 0 ? main_window_create(instance) : NULL;
    if (!window) {
        // Running on without a window would keep the mutex, and every later start would
        // wait for a window that never comes.
        MessageBoxW(NULL, text_no_window, main_window_title, MB_ICONERROR);
        app_shutdown();
        LocalFree(argv);
        return message_loop_run();
    }
    controls_create(window, instance);
    keys_subclass();
    toast_window_create(instance);

    phone_options_load();
    history_load();
    contacts_load();
    history_list_fill();
    contacts_list_fill();
    park_caption_set();
    first_run_defaults_apply();
    crm_settings_apply();

    engine_sink_window_set(window);
    if (engine_init(post_engine_event, app.null_audio, 0, log_path_utf8[0] ? log_path_utf8 : NULL,
                    app_user_agent) != 0)
        MessageBoxW(window, text_engine_failed, main_window_title, MB_ICONERROR);
    if (!engine_have_audio())
        app.null_audio = 1;
    audio_devices_apply();

    tray_icon_add(window, instance);
    // Without credentials the apply only removes the account; it also tells the sign-in
    // page when a stored password is too long to be used.
    int32_t signed_in = have_credentials();
    account_apply();
    if (signed_in)
        page_dial_show();
    else
        page_switch(PAGE_SIGN_IN);

    if (!options.tray) {
        ShowWindow(window, show);
        UpdateWindow(window);
    }
    // Told once the program is whole: the box's own message loop may already deliver a
    // second start's link.
    if (data_folder_refused)
        MessageBoxW(window, text_data_folder_too_long, main_window_title, MB_ICONWARNING);
    // Brings the window forward even after --tray.
    if (options.link[0])
        link_open(options.link);
    LocalFree(argv);
    message_loop_run();
    return engine_event_copies_made() == engine_event_copies_freed()
                   && crm_copies_made() == crm_copies_freed()
               ? 0
               : EXIT_EVENT_COPIES_LEAKED;
}

void app_close(void)
{
    if (ini_read_int(L"Settings", L"CloseToTray", SETTINGS_CLOSE_TO_TRAY_DEFAULT) != 0
        && tray_icon_exists()) {
        audio_test_stop();
        ShowWindow(main_window(), SW_HIDE);
        return;
    }
    app_end();
}

void app_end(void)
{
    // Marked before DestroyWindow: it hides the window first and can take seconds to reach
    // WM_DESTROY, and a start in between would take the unmarked window for a live one,
    // show it and end.
    single_instance_closing_mark(main_window());
    DestroyWindow(main_window());
}

// What a failed or refused write left only in memory goes to its file once more, through
// the same re-read and merge as every write; a store with nothing pending is not written.
static void stores_write_pending(void)
{
    if (history_pending())
        history_save();
    if (contacts_pending())
        contacts_save();
}

void app_session_end(void)
{
    stores_write_pending();
}

void app_shutdown(void)
{
    // The window can still be found until the engine and the process have ended; marked
    // already when app_end destroyed it, and here for every other way it goes.
    single_instance_closing_mark(main_window());
    ring_sound_stop_at_exit();
    HWND toast = toast_window();
    if (toast)
        ShowWindow(toast, SW_HIDE);
    // Waits up to 2 s for the bridge's thread when it runs.
    crm_shutdown(main_window());
    engine_shutdown();
    // The engine has stopped: no event comes any more, and those still queued are dropped.
    engine_sink_window_set(NULL);
    engine_sink_drain(main_window());
    // No call can end any more.
    stores_write_pending();
    unsaved_password_wipe();
    advanced_password_wipe();
    tray_icon_remove();
    PostQuitMessage(0);
}
