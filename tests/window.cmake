# The main window's procedure, commands, timers, status line and tray icon: their decisions
# as tables without a window.
nuv_add_test(test_window_rules SOURCES test_window_rules.cpp support/test_paths.cpp
  LIBS nuv_app_core TIMEOUT 60)
# The status line after a click, with the program's main window, controls and engine in the
# test's own process, in a 96 DPI session.
nuv_add_test(test_status_clicks SOURCES test_status_clicks.cpp support/test_paths.cpp support/entry_stubs.cpp
  app/controls_manifest.rc
  LIBS nuv_app_ui TIMEOUT 900
  WRAPPER "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" 96 "${CMAKE_BINARY_DIR}/artifacts/status/96dpi")

# The real program under Wine and Xvfb, driven by a Windows test program at 96 DPI (nothing
# it drives depends on the DPI); screenshots would go to artifacts/commands/96dpi.
nuv_add_test(test_app_commands SOURCES app/app_commands.cpp app/app_process.cpp support/test_paths.cpp
  LIBS shell32 PROGRAM WRAPPER ${NUV_GUI_SESSION} 96 "${CMAKE_BINARY_DIR}/artifacts/commands/96dpi")

# The keys' subclass on the program's own controls in the test's process (a display is needed
# for the windows, none for the program). The manifest's properties are set in app.cmake.
nuv_add_test(test_window_keys SOURCES test_window_keys.cpp support/entry_stubs.cpp app/controls_manifest.rc
  LIBS nuv_app_ui
  TIMEOUT 900 WRAPPER "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" 96 "${CMAKE_BINARY_DIR}/artifacts/keys/96dpi")
