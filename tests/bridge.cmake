# The CRM bridge: its wire protocol as pure functions; the server against outside peers
# (curl, raw TCP and WebSocket clients of tests/bridge/agent.js); a real browser on the CRM
# test page. Also the host program of the bridge benchmark (tools/bench-bridge.sh).
set(NUV_BRIDGE_PEERS "${CMAKE_CURRENT_SOURCE_DIR}/bridge/with-clients.sh")
set(NUV_BRIDGE_AGENT "${CMAKE_CURRENT_SOURCE_DIR}/bridge/agent_client.cpp")

nuv_add_test(test_crm_wire SOURCES test_crm_wire.cpp LIBS nuv_crm_bridge TIMEOUT 60)
# Every case on a free port; the case of the default port 47017 is an entry of its own that
# holds that port.
nuv_add_test(test_crm_bridge SOURCES test_crm_bridge.cpp ${NUV_BRIDGE_AGENT} LIBS nuv_crm_bridge
  WRAPPER ${NUV_BRIDGE_PEERS} TIMEOUT 900 ENV "GTEST_FILTER=-BridgeDefaultPort.*")
nuv_add_entry(test_crm_bridge_default_port TARGET test_crm_bridge WRAPPER ${NUV_BRIDGE_PEERS}
  ARGS --gtest_filter=BridgeDefaultPort.* LOCKS port47017)
nuv_add_test(test_crm_browser SOURCES test_crm_browser.cpp ${NUV_BRIDGE_AGENT} LIBS nuv_crm_bridge
  WRAPPER ${NUV_BRIDGE_PEERS} --pages TIMEOUT 900 LOCKS port3000)

add_executable(bench_bridge_host bench/bench_bridge_host.cpp)
target_link_libraries(bench_bridge_host PRIVATE nuv_crm_bridge)
