# The SIP peers for the tests that run against real SIP: support code (Linux commands from
# Wine, the engine event recorder, baresip/sipp/kamailio helpers, the test CA) and a smoke
# test of the peers. Such tests use tests/sip/with-kamailio.sh as their wrapper:
#   nuv_add_test(test_x SOURCES ... LIBS nuv_engine nuv_test_sip
#                WRAPPER ${CMAKE_CURRENT_SOURCE_DIR}/sip/with-kamailio.sh)
# (files are included in name order, so a variable set here is not seen by engine.cmake).

add_library(nuv_test_sip STATIC
  "${CMAKE_CURRENT_SOURCE_DIR}/support/unix_cmd.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/support/event_recorder.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/support/sip_peers.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/support/sip_ca.cpp")
target_include_directories(nuv_test_sip PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(nuv_test_sip PUBLIC ws2_32 crypt32)

set(NUV_SIP_WRAPPER "${CMAKE_CURRENT_SOURCE_DIR}/sip/with-kamailio.sh")

nuv_add_test(test_sip_peers SOURCES sip/test_sip_peers.cpp LIBS nuv_test_sip
             WRAPPER ${NUV_SIP_WRAPPER} TIMEOUT 900 LOCKS wine_root_store)
