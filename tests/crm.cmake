# The CRM on the program's side: its rules as tables without a window (the port, the
# ExtraOrigins merge and its registry value, the commands over recording operations, the call
# flow's pushes, the pairing pop-up's click rule).
nuv_add_test(test_crm_rules SOURCES test_crm_rules.cpp LIBS nuv_app_core TIMEOUT 60)
# The pairing pop-up in the test's own process: its picture in memory bitmaps, its mouse and
# keys on the real window (a display is needed), and the end of a pairing against a running
# bridge.
nuv_add_test(test_crm_window SOURCES test_crm_window.cpp test_paint_canvas.cpp app/app_process.cpp
  support/test_paths.cpp bridge/agent_client.cpp LIBS nuv_app_ui TIMEOUT 120
  WRAPPER "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" 96 "${CMAKE_BINARY_DIR}/artifacts/crm-window/96dpi")
add_dependencies(test_crm_window nuvphone)
