# The program's end with real peers (tests/app/app_exit.cpp): Exit from the tray while a call
# is up, and a start at once after Exit. The real program under Wine and Xvfb at 96 DPI
# without sound devices, signed in at the tests' kamailio with a baresip agent, or at a sipp
# registrar that never answers the un-REGISTER (tests/sip/with-kamailio.sh).
nuv_add_test(test_app_exit SOURCES app/app_exit.cpp app/app_process.cpp support/test_paths.cpp
  bridge/agent_client.cpp LIBS nuv_test_sip shell32 ws2_32 PROGRAM
  WRAPPER ${NUV_WITH_KAMAILIO} ${NUV_GUI_SESSION} 96 "${CMAKE_BINARY_DIR}/artifacts/exit/96dpi")
