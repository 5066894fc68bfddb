# Call control and the call events on real calls: kamailio and its peers
# (tests/sip/with-kamailio.sh) and real sound devices (tests/audio/with-pulse.sh), chained.
# The engine starts once per process, so each suite is a ctest entry of its own.
# (nuv_test_sip comes from sip.cmake, included later; targets resolve at generation.)
set(NUV_CALLS_WRAPPERS "${CMAKE_CURRENT_SOURCE_DIR}/sip/with-kamailio.sh"
    "${CMAKE_CURRENT_SOURCE_DIR}/audio/with-pulse.sh")

nuv_add_test(test_engine_calls
             SOURCES test_engine_calls.cpp support/test_paths.cpp support/stack_threads.cpp
             LIBS nuv_engine nuv_test_sip
             WRAPPER ${NUV_CALLS_WRAPPERS} TIMEOUT 900 ENV GTEST_FILTER=Calls.*)

nuv_add_entry(test_engine_calls_sndfail TARGET test_engine_calls WRAPPER ${NUV_CALLS_WRAPPERS}
  ARGS --gtest_filter=CallsSoundFail.* ENV NUV_TEST_SNDFAIL=3)

# The call set-up benchmark against the stack's own program (tests/bench/bench-calls.sh).
add_executable(bench_engine_calls bench/bench_engine_calls.cpp)
target_link_libraries(bench_engine_calls PRIVATE nuv_engine nuv_test_sip)
