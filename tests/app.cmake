# The program nuvphone.exe: its window-free decisions as tables; its resources read from the
# built program; the real program under Wine and Xvfb at 96, 120 and 144 DPI, driven by a
# Windows test driver (tests/app/), with screenshots kept in artifacts/app/<dpi>dpi/ of the build tree.
# Also the start-up benchmark (tools/bench-app-start.sh).
nuv_add_test(test_app_startup SOURCES test_app_startup.cpp LIBS nuv_app_core shell32 TIMEOUT 60)
nuv_add_test(test_app_view_rules SOURCES test_app_view_rules.cpp LIBS nuv_app_core TIMEOUT 60)
# Windows need a display: the controls are made in the test itself, in a 96 DPI session.
nuv_add_test(test_app_controls SOURCES test_app_controls.cpp app/controls_manifest.rc LIBS nuv_app_ui
  TIMEOUT 900 WRAPPER "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" 96 "${CMAKE_BINARY_DIR}/artifacts/controls/96dpi")
set_source_files_properties(app/controls_manifest.rc PROPERTIES
  INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}/resources"
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/nuvphone.manifest")

nuv_add_test(test_app_resources SOURCES test_app_resources.cpp app/app_process.cpp support/test_paths.cpp ${CMAKE_SOURCE_DIR}/app/ui/ui_scale.cpp
  LIBS nuv_app_core gdiplus version TIMEOUT 60)
add_dependencies(test_app_resources nuvphone)

nuv_add_test(test_app_window SOURCES app/app_driver.cpp app/app_views.cpp app/app_screens.cpp
  app/app_process.cpp app/app_shots.cpp support/test_paths.cpp bridge/agent_client.cpp
  LIBS shell32 ws2_32 PROGRAM NO_ENTRY)
# Every case at 96 DPI; at 120 and 144 DPI the cases whose look or size depends on the DPI.
# The Advanced page's case stores a CRM port outside 1-65535, so that its program serves on
# the default port 47017: an entry of its own holds that port. A new user's first start, on
# a folder that gets no port of the session's, serves there too, in another entry that holds it.
set(NUV_APP_WINDOW_DEFAULT_PORT_CASES "AppViews.AdvancedPageLoadsTheAccountAndEmptiesThePasswordWhenLeft")
set(NUV_APP_WINDOW_FIRST_START_CASES "AppWindow.NewUsersFirstStartWritesItsSettingsAndServesTheDefaultPort")
set(NUV_APP_WINDOW_CASES_96 "*-${NUV_APP_WINDOW_DEFAULT_PORT_CASES}:${NUV_APP_WINDOW_FIRST_START_CASES}")
set(NUV_APP_WINDOW_CASES_120 "AppWindow.FirstStartShowsOneFixedSizeWindow:AppViews.EveryControlStands*:AppScreens.*")
set(NUV_APP_WINDOW_CASES_144 "AppWindow.FirstStartShowsOneFixedSizeWindow:AppWindow.DataFolderTooLong*:AppViews.EveryControlStands*:AppScreens.*")
foreach(dpi 96 120 144)
  nuv_add_entry(test_app_window_${dpi} TARGET test_app_window SETUP app_screens
    WRAPPER ${NUV_GUI_SESSION} ${dpi} "${CMAKE_BINARY_DIR}/artifacts/app/${dpi}dpi"
    ARGS --gtest_filter=${NUV_APP_WINDOW_CASES_${dpi}})
endforeach()
nuv_add_entry(test_app_window_default_port TARGET test_app_window LOCKS port47017
  WRAPPER ${NUV_GUI_SESSION} 96 "${CMAKE_BINARY_DIR}/artifacts/app-default-port/96dpi"
  ARGS --gtest_filter=${NUV_APP_WINDOW_DEFAULT_PORT_CASES})
nuv_add_entry(test_app_window_first_start TARGET test_app_window LOCKS port47017
  WRAPPER ${NUV_GUI_SESSION} 96 "${CMAKE_BINARY_DIR}/artifacts/app-first-start/96dpi"
  ARGS --gtest_filter=${NUV_APP_WINDOW_FIRST_START_CASES})

# One contact sheet of the pages at the three DPIs, then the call screens (call_screens.cmake)
# at 96 and 144 DPI a row each: each screenshot cut to the window, which the driver puts at
# the screen's top left corner on the empty black screen (the call screens' shots are first
# cut to the screen's left part, away from the incoming-call pop-up at the bottom right).
# Every shot listed must be there: a missing one fails the sheet.
set(NUV_APP_SHEET_PAGES dial history contacts settings advanced help sign-in)
set(NUV_APP_SHEET_CALLS "")
if(NOT NUV_TEST_AREAS OR "call_screens" IN_LIST NUV_TEST_AREAS)
  set(NUV_APP_SHEET_CALLS 1-incoming 2-in-call 3-muted 4-held 5-keypad)
endif()
string(REPLACE ";" " " NUV_APP_SHEET_PAGES "${NUV_APP_SHEET_PAGES}")
string(REPLACE ";" " " NUV_APP_SHEET_CALLS "${NUV_APP_SHEET_CALLS}")
string(CONCAT NUV_APP_SHEET
  "cd '${CMAKE_BINARY_DIR}/artifacts/app' && rm -rf sheet && mkdir sheet && "
  "pages= && for d in 96 120 144; do for p in ${NUV_APP_SHEET_PAGES}; do f=\${d}dpi/page-$p.png; "
  "[ -e \"$f\" ] || { echo \"missing shot $f\"; exit 1; }; "
  "convert \"$f\" -trim +repage \"sheet/\${d}dpi-page-$p.png\" || exit 1; "
  "pages=\"$pages sheet/\${d}dpi-page-$p.png\"; done; done && "
  "calls= && for d in 96 144; do n=0; for c in ${NUV_APP_SHEET_CALLS}; do f=../calls/\${d}dpi/call-$c.png; "
  "[ -e \"$f\" ] || { echo \"missing shot $f\"; exit 1; }; "
  "convert \"$f\" -crop 800x1000+0+0 +repage -trim +repage \"sheet/\${d}dpi-call-$c.png\" || exit 1; "
  "calls=\"$calls sheet/\${d}dpi-call-$c.png\"; n=$((n + 1)); done; "
  "while [ $((n % 7)) -ne 0 ]; do calls=\"$calls null:\"; n=$((n + 1)); done; done && "
  "montage -label '%t' -font DejaVu-Sans -pointsize 11 -geometry +6+6 -tile 7x "
  "-background '#888' $pages $calls contact-sheet.png")
add_test(NAME test_app_contact_sheet COMMAND sh -c "${NUV_APP_SHEET}")
set_tests_properties(test_app_contact_sheet PROPERTIES FIXTURES_REQUIRED app_screens TIMEOUT 900)

add_executable(bench_app_start bench/bench_app_start.cpp app/app_process.cpp support/test_paths.cpp)
target_include_directories(bench_app_start PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/app" "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(bench_app_start PRIVATE psapi)
add_dependencies(bench_app_start nuvphone)

# Signing in against the tests' kamailio, with the program under Wine and Xvfb at 96 DPI.
nuv_add_test(test_app_signin SOURCES app/app_signin.cpp app/app_process.cpp support/test_paths.cpp
  LIBS nuv_test_sip nuv_app_core shell32 PROGRAM
  WRAPPER ${NUV_WITH_KAMAILIO}
          ${NUV_GUI_SESSION} 96 "${CMAKE_BINARY_DIR}/artifacts/signin/96dpi")
