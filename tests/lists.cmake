# The History and Contacts pages of the real program under Wine and Xvfb, driven by a Windows
# test program: every case at 96 DPI, the cases with screenshots of filled pages at 144 too
# (artifacts/lists/<dpi>dpi of the build tree).
add_executable(test_app_lists app/app_lists.cpp app/app_process.cpp support/test_paths.cpp)
target_include_directories(test_app_lists PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(test_app_lists PRIVATE nuv_gtest shell32 ws2_32)
add_dependencies(test_app_lists nuvphone)
set(NUV_APP_LISTS_CASES_96 "*")
set(NUV_APP_LISTS_CASES_144 "AppLists.ContactAdded*:AppLists.HistoryLists*")
foreach(dpi 96 144)
  add_test(NAME test_app_lists_${dpi}
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" ${dpi} "${CMAKE_BINARY_DIR}/artifacts/lists/${dpi}dpi"
            ${NUV_WINE_RUN} $<TARGET_FILE:test_app_lists> --gtest_filter=${NUV_APP_LISTS_CASES_${dpi}})
  set_tests_properties(test_app_lists_${dpi} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
    ENVIRONMENT "WINEPREFIX=${NUV_WINEPREFIX};NUV_SOURCE_DIR=${CMAKE_SOURCE_DIR};NUV_BINARY_DIR=${CMAKE_BINARY_DIR}")
endforeach()
