# The call screens of the real program on real calls: a baresip agent calls the phone signed
# in at the tests' kamailio (tests/sip/with-kamailio.sh), with PulseAudio's null sink as its
# sound devices (tests/audio/with-pulse.sh), under Wine and Xvfb at 96 and 144 DPI
# (tests/app/gui-session.sh). The screenshots go to artifacts/calls/<dpi>dpi/ of the build
# tree and join the window tests' contact sheet (app.cmake).
add_executable(test_app_call_screens app/app_call_screens.cpp app/app_shots.cpp
  app/app_process.cpp support/test_paths.cpp)
target_include_directories(test_app_call_screens PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(test_app_call_screens PRIVATE nuv_gtest nuv_test_sip nuv_app_core shell32)
add_dependencies(test_app_call_screens nuvphone)
foreach(dpi 96 144)
  add_test(NAME test_app_call_screens_${dpi}
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/sip/with-kamailio.sh"
            "${CMAKE_CURRENT_SOURCE_DIR}/audio/with-pulse.sh"
            "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" ${dpi} "${CMAKE_BINARY_DIR}/artifacts/calls/${dpi}dpi"
            ${NUV_WINE_RUN} $<TARGET_FILE:test_app_call_screens>)
  set_tests_properties(test_app_call_screens_${dpi} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
    FIXTURES_SETUP app_screens
    ENVIRONMENT "WINEPREFIX=${NUV_WINEPREFIX};NUV_SOURCE_DIR=${CMAKE_SOURCE_DIR};NUV_BINARY_DIR=${CMAKE_BINARY_DIR}")
endforeach()
