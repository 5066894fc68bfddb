# Sound devices under Wine. tests/audio/with-pulse.sh gives a run real devices: a private
# PulseAudio server with a null sink and a copy of the prefix with Wine's pulse driver on.
# The engine starts once per process, so each suite of the program is a ctest entry of its
# own; the no-driver suite runs in the build tree's prefix, whose audio driver is off.
set(NUV_PULSE_WRAPPER "${CMAKE_CURRENT_SOURCE_DIR}/audio/with-pulse.sh")

nuv_add_test(test_engine_sound SOURCES test_engine_sound.cpp LIBS nuv_engine
             WRAPPER ${NUV_PULSE_WRAPPER} TIMEOUT 900 ENV GTEST_FILTER=SoundDevices.*)

# nuv_sound_case(name suite wrapper-or-NONE [VAR=value...])
function(nuv_sound_case name suite wrapper)
  set(cmd ${NUV_WINE_RUN} $<TARGET_FILE:test_engine_sound> --gtest_filter=${suite}.*)
  if(NOT wrapper STREQUAL "NONE")
    set(cmd ${wrapper} ${cmd})
  endif()
  add_test(NAME test_engine_sound_${name} COMMAND ${cmd})
  set_tests_properties(test_engine_sound_${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
    ENVIRONMENT "WINEPREFIX=${NUV_WINEPREFIX};NUV_SOURCE_DIR=${CMAKE_SOURCE_DIR};NUV_BINARY_DIR=${CMAKE_BINARY_DIR};${ARGN}")
endfunction()

foreach(bits 1 2 3)
  nuv_sound_case(sndfail_${bits} SoundFail ${NUV_PULSE_WRAPPER} NUV_TEST_SNDFAIL=${bits})
endforeach()
nuv_sound_case(null_audio NullAudio ${NUV_PULSE_WRAPPER})
nuv_sound_case(no_driver NoDriver NONE)

# The engine start-up benchmark (tests/audio/bench-engine-start.sh).
add_executable(bench_engine_start bench/bench_engine_start.cpp)
target_link_libraries(bench_engine_start PRIVATE nuv_engine)
