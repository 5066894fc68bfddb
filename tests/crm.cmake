# The CRM on the program's side: its rules as tables without a window (the port, the
# ExtraOrigins merge and its registry value, the commands over recording operations, the call
# flow's pushes, the pairing pop-up's click rule).
nuv_add_test(test_crm_rules SOURCES test_crm_rules.cpp LIBS nuv_app_core TIMEOUT 60)
# The pairing pop-up in the test's own process: its picture in memory bitmaps, its mouse and
# keys on the real window (a display is needed), and the end of a pairing against a running
# bridge.
nuv_add_test(test_crm_window SOURCES test_crm_window.cpp test_paint_canvas.cpp app/app_process.cpp
  support/test_paths.cpp bridge/agent_client.cpp LIBS nuv_app_ui TIMEOUT 900
  WRAPPER "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" 96 "${CMAKE_BINARY_DIR}/artifacts/crm-window/96dpi")
add_dependencies(test_crm_window nuvphone)
# Its picture joins the paint contact sheet.
set_tests_properties(test_crm_window PROPERTIES FIXTURES_SETUP paint_screens)

# The real program under Wine and Xvfb, signed in at the tests' kamailio, with a CRM page in
# headless chromium (tests/bridge/agent.js) and a baresip agent; the pop-up is clicked with
# real mouse input. The CRM page is served on port 3000, as the bridge's browser test does;
# Save & connect moves the bridge onto the default port 47017 for a moment.
add_executable(test_app_crm app/app_crm.cpp app/app_process.cpp support/test_paths.cpp
  bridge/agent_client.cpp)
target_include_directories(test_app_crm PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(test_app_crm PRIVATE nuv_gtest nuv_test_sip nuv_app_core shell32 ws2_32)
add_dependencies(test_app_crm nuvphone)
add_test(NAME test_app_crm
  COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/sip/with-kamailio.sh" ${NUV_BRIDGE_PEERS} --pages
          "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" 96 "${CMAKE_BINARY_DIR}/artifacts/crm/96dpi"
          ${NUV_WINE_RUN} $<TARGET_FILE:test_app_crm>)
set_tests_properties(test_app_crm PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
  RESOURCE_LOCK "port3000;port47017"
  ENVIRONMENT "WINEPREFIX=${NUV_WINEPREFIX};NUV_SOURCE_DIR=${CMAKE_SOURCE_DIR};NUV_BINARY_DIR=${CMAKE_BINARY_DIR}")
