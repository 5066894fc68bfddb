// The program's life: start-up in its fixed order (wWinMain in main.cpp), the close button
// and the shut-down order. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

// The program's instance handle.
HINSTANCE app_instance(void);
// 1 when the engine runs without a sound device (--null-audio, or none was found).
int32_t null_audio(void);

// WM_CLOSE of the main window: hides it to the tray while [Settings] CloseToTray (default 1)
// is on and the tray icon was added; otherwise ends the program (app_end).
void app_close(void);
// Ends the program, for the tray's Exit and a close that does not go to the tray: marks the
// main window as shutting down, then destroys it, which runs the shut-down order.
void app_end(void);
// WM_DESTROY of the main window: the shut-down order (the bridge, the engine, the contacts
// and calls a failed write left unsaved, the tray icon), then the message loop is told to
// end.
void app_shutdown(void);
// WM_ENDSESSION of the main window when the session ends, after which Windows ends the
// process without the shut-down order: writes the contacts and calls that a failed write
// left unsaved.
void app_session_end(void);
