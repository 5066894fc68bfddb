# The main window's procedure, commands, timers, status line and tray icon: their decisions
# as tables without a window.
nuv_add_test(test_window_rules SOURCES test_window_rules.cpp support/test_paths.cpp
  LIBS nuv_app_core TIMEOUT 60)
