# The CRM bridge's wire protocol: the HTTP request side and the WebSocket frame side.
set(NUV_BRIDGE_WIRE_SOURCES "${NUV_ROOT}/crm_bridge/bridge_http.cpp" "${NUV_ROOT}/crm_bridge/bridge_json.cpp"
    "${NUV_ROOT}/crm_bridge/bridge_events.cpp" "${NUV_ROOT}/crm_bridge/bridge_ws.cpp")
nuv_add_fuzz(fuzz_crm_request SOURCES fuzz_crm_request.cpp ${NUV_BRIDGE_WIRE_SOURCES})
nuv_add_fuzz(fuzz_crm_frame SOURCES fuzz_crm_frame.cpp ${NUV_BRIDGE_WIRE_SOURCES})
