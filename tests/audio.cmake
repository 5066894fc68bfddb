# Sound devices under Wine. tests/audio/with-pulse.sh gives a run real devices: a private
# PulseAudio server with a null sink and a copy of the prefix with Wine's pulse driver on.
# The engine starts once per process, so each suite of the program is a ctest entry of its
# own; the no-driver suite runs in the build tree's prefix, whose audio driver is off.
set(NUV_PULSE_WRAPPER "${CMAKE_CURRENT_SOURCE_DIR}/audio/with-pulse.sh")

nuv_add_test(test_engine_sound SOURCES test_engine_sound.cpp LIBS nuv_engine
             WRAPPER ${NUV_PULSE_WRAPPER} TIMEOUT 900 ENV GTEST_FILTER=SoundDevices.*)

# The entry test_engine_sound_<name>: the program's suite `suite` with the wrapper given (none
# for NONE) and the environment's further variables.
function(nuv_sound_case name suite wrapper)
  set(chain WRAPPER ${wrapper})
  if(wrapper STREQUAL "NONE")
    set(chain)
  endif()
  nuv_add_entry(test_engine_sound_${name} TARGET test_engine_sound ${chain}
    ARGS --gtest_filter=${suite}.* ENV ${ARGN})
endfunction()

foreach(bits 1 2 3)
  nuv_sound_case(sndfail_${bits} SoundFail ${NUV_PULSE_WRAPPER} NUV_TEST_SNDFAIL=${bits})
endforeach()
nuv_sound_case(null_audio NullAudio ${NUV_PULSE_WRAPPER})
nuv_sound_case(no_driver NoDriver NONE)

# The engine start-up benchmark (tests/audio/bench-engine-start.sh).
add_executable(bench_engine_start bench/bench_engine_start.cpp)
target_link_libraries(bench_engine_start PRIVATE nuv_engine)
