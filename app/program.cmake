# The program nuvphone.exe: the start-up and shut-down order (main.cpp) over the two halves of
# app/; the resources (icon, logos, manifest, version) come from resources/.
enable_language(RC)

# The icon and the logo bitmaps are drawn at build time from resources/emblem.mvg.
set(NUV_RESOURCE_OUT "${CMAKE_BINARY_DIR}/resources")
set(NUV_RESOURCE_IMAGES
  ${NUV_RESOURCE_OUT}/nuvphone.ico
  ${NUV_RESOURCE_OUT}/logo_small_40.bmp
  ${NUV_RESOURCE_OUT}/logo_small_50.bmp
  ${NUV_RESOURCE_OUT}/logo_small_80.bmp
  ${NUV_RESOURCE_OUT}/logo_large_112.bmp
  ${NUV_RESOURCE_OUT}/logo_large_140.bmp
  ${NUV_RESOURCE_OUT}/logo_large_224.bmp)
add_custom_command(OUTPUT ${NUV_RESOURCE_IMAGES}
  COMMAND bash "${CMAKE_SOURCE_DIR}/tools/make-resources.sh" "${NUV_RESOURCE_OUT}"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/make-resources.sh" "${CMAKE_SOURCE_DIR}/resources/emblem.mvg"
  COMMENT "Drawing the icon and the logos"
  VERBATIM)
add_library(nuv_resources OBJECT "${CMAKE_SOURCE_DIR}/resources/nuvphone.rc")
target_include_directories(nuv_resources PRIVATE "${NUV_RESOURCE_OUT}" "${CMAKE_SOURCE_DIR}/resources")
set_source_files_properties("${CMAKE_SOURCE_DIR}/resources/nuvphone.rc" PROPERTIES
  OBJECT_DEPENDS "${NUV_RESOURCE_IMAGES};${CMAKE_SOURCE_DIR}/resources/nuvphone.manifest")

add_executable(nuvphone WIN32
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  $<TARGET_OBJECTS:nuv_resources>)
target_link_libraries(nuvphone PRIVATE nuv_app_ui nuv_app_core nuv_engine nuv_crm_bridge
  comctl32 shell32 gdiplus gdi32 user32)
target_link_options(nuvphone PRIVATE -municode)
