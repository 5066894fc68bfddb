# The CRM on the program's side: its rules as tables without a window (the port, the
# ExtraOrigins merge and its registry value, the commands over recording operations, the call
# flow's pushes, the pairing pop-up's click rule).
nuv_add_test(test_crm_rules SOURCES test_crm_rules.cpp LIBS nuv_app_core TIMEOUT 60)
# The pairing pop-up in the test's own process: its picture in memory bitmaps, its mouse and
# keys on the real window (a display is needed), and the end of a pairing against a running
# bridge.
nuv_add_test(test_crm_window SOURCES test_crm_window.cpp test_paint_canvas.cpp app/app_process.cpp
  support/test_paths.cpp support/entry_stubs.cpp bridge/agent_client.cpp LIBS nuv_app_ui TIMEOUT 900
  WRAPPER "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" 96 "${CMAKE_BINARY_DIR}/artifacts/crm-window/96dpi")
add_dependencies(test_crm_window nuvphone)
# Its picture joins the paint contact sheet.
set_tests_properties(test_crm_window PROPERTIES FIXTURES_SETUP paint_screens)

# The real program under Wine and Xvfb, signed in at the tests' kamailio, with a CRM page in
# headless chromium (tests/bridge/agent.js) and a baresip agent; the pop-up is clicked with
# real mouse input. The CRM page is served on port 3000, as the bridge's browser test does, and
# so is the guide's example page (docs/crm-example.html), which two cases use as a user would,
# one of them from a public https site (with-clients.sh); Save & connect moves the bridge onto
# the default port 47017 for a moment.
nuv_add_test(test_app_crm SOURCES app/app_crm.cpp app/app_process.cpp support/test_paths.cpp
  bridge/agent_client.cpp LIBS nuv_test_sip nuv_app_core shell32 ws2_32 PROGRAM
  WRAPPER ${NUV_WITH_KAMAILIO} ${NUV_BRIDGE_PEERS} --pages
          ${NUV_GUI_SESSION} 96 "${CMAKE_BINARY_DIR}/artifacts/crm/96dpi"
  ENV "GTEST_FILTER=-AppCrm.*ExamplePage*" LOCKS port3000 port47017)
# The example page's cases, an entry of their own: on a loaded machine the whole program takes
# longer than an entry's time-out.
nuv_add_entry(test_app_crm_example TARGET test_app_crm
  WRAPPER ${NUV_WITH_KAMAILIO} ${NUV_BRIDGE_PEERS} --pages
          ${NUV_GUI_SESSION} 96 "${CMAKE_BINARY_DIR}/artifacts/crm-example/96dpi"
  ARGS --gtest_filter=AppCrm.*ExamplePage* LOCKS port3000)
