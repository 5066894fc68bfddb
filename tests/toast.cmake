# The incoming-call pop-up: its decisions as tables, its painting read back from memory
# bitmaps (saved beside the other views for the paint contact sheet), and the real program
# under Wine and Xvfb ringing, answered, declined and missed through kamailio and a baresip
# agent (test_app_toast). Also the call benchmark (tests/bench/bench-toast-calls.sh).
nuv_add_test(test_toast_rules SOURCES test_toast_rules.cpp LIBS nuv_app_core TIMEOUT 60)
nuv_add_test(test_paint_toast SOURCES test_paint_toast.cpp ${NUV_PAINT_CANVAS}
  LIBS nuv_app_ui TIMEOUT 900)
add_dependencies(test_paint_toast nuvphone)
set_tests_properties(test_paint_toast PROPERTIES FIXTURES_SETUP paint_screens)

# kamailio and its agents, PulseAudio's null sink as the sound devices, and a GUI session,
# chained in that order: every case at 96 DPI, and the answered call at 144 DPI, where the
# pop-up's place and its buttons are scaled.
nuv_add_test(test_app_toast SOURCES app/app_toast.cpp app/app_process.cpp support/test_paths.cpp
  LIBS nuv_test_sip nuv_app_core shell32 comctl32 PROGRAM NO_ENTRY)
set(NUV_APP_TOAST_CASES_96 "*")
set(NUV_APP_TOAST_CASES_144 "AppToast.Answered*")
foreach(dpi 96 144)
  set(name test_app_toast)
  if(NOT dpi EQUAL 96)
    set(name test_app_toast_${dpi})
  endif()
  nuv_add_entry(${name} TARGET test_app_toast
    WRAPPER ${NUV_WITH_KAMAILIO} ${NUV_WITH_PULSE}
            ${NUV_GUI_SESSION} ${dpi} "${CMAKE_BINARY_DIR}/artifacts/toast/${dpi}dpi"
    ARGS --gtest_filter=${NUV_APP_TOAST_CASES_${dpi}})
endforeach()

# The call benchmark: tests/bench/bench-toast-calls.sh runs it (not a ctest).
add_executable(bench_toast_calls bench/bench_toast_calls.cpp app/app_process.cpp support/test_paths.cpp)
target_include_directories(bench_toast_calls PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/app" "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(bench_toast_calls PRIVATE nuv_test_sip nuv_app_core shell32)
add_dependencies(bench_toast_calls nuvphone)
