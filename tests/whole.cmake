# The whole phone as a new user meets it, in one scenario: the real program under Wine and
# Xvfb at 96 DPI with the null sink's sound devices, the tests' kamailio with two baresip
# agents, and a CRM page in headless chromium on port 3000. It serves its bridge on the
# default port 47017 and checks that Exit frees it, so no other test that uses that port runs
# beside it (every other program a test starts serves on a port of its own).
# Its screenshots go to artifacts/whole/96dpi of the build tree, and onto a contact sheet.
nuv_add_test(test_app_whole SOURCES app/app_whole.cpp app/app_process.cpp app/app_shots.cpp
  support/test_paths.cpp bridge/agent_client.cpp
  LIBS nuv_test_sip nuv_app_core shell32 ws2_32 PROGRAM
  WRAPPER ${NUV_WITH_KAMAILIO} ${NUV_BRIDGE_PEERS} --pages
          ${NUV_WITH_PULSE}
          ${NUV_GUI_SESSION} 96 "${CMAKE_BINARY_DIR}/artifacts/whole/96dpi"
  LOCKS port3000 port47017 SETUP whole_screens)

# The scenario's steps in order on one sheet, each screenshot cut to what stands on the
# empty black screen (the window and Wine's notification area; the pop-ups with them). The
# sheet fails, naming them, when screenshots of the scenario's steps are missing.
set(NUV_WHOLE_SHOTS 01-first-start 02-signed-in 03-ringing 04-answered 05-call-back
  06-contact-added 07-speed-dial 08-pairing 09-crm-call 10-link 11-dnd 12-in-the-tray
  13-reopened 14-second-run)
string(REPLACE ";" " " NUV_WHOLE_SHOTS "${NUV_WHOLE_SHOTS}")
string(CONCAT NUV_WHOLE_SHEET
  "cd '${CMAKE_BINARY_DIR}/artifacts/whole' && missing= && "
  "for n in ${NUV_WHOLE_SHOTS}; do [ -s \"96dpi/$n.png\" ] || missing=\"$missing $n.png\"; done && "
  "if [ -n \"$missing\" ]; then "
  "echo \"contact sheet: missing in artifacts/whole/96dpi:$missing\" >&2; exit 1; fi && "
  "rm -rf sheet && mkdir sheet && "
  "for f in 96dpi/*.png; do convert \"$f\" -trim +repage \"sheet/\${f##*/}\" || exit 1; done && "
  "montage -label '%t' -font DejaVu-Sans -pointsize 11 -geometry '480x600>+6+6' -tile 5x "
  "-background '#888' sheet/*.png contact-sheet.png")
add_test(NAME test_app_whole_contact_sheet COMMAND sh -c "${NUV_WHOLE_SHEET}")
set_tests_properties(test_app_whole_contact_sheet PROPERTIES FIXTURES_REQUIRED whole_screens TIMEOUT 900)
