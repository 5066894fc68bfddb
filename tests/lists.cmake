# The History and Contacts pages of the real program under Wine and Xvfb, driven by a Windows
# test program: every case at 96 DPI, the cases with screenshots of filled pages at 144 too
# (artifacts/lists/<dpi>dpi of the build tree).
nuv_add_test(test_app_lists SOURCES app/app_lists.cpp app/app_process.cpp support/test_paths.cpp
  LIBS shell32 ws2_32 PROGRAM NO_ENTRY)
set(NUV_APP_LISTS_CASES_96 "*")
set(NUV_APP_LISTS_CASES_144 "AppLists.ContactAdded*:AppLists.HistoryLists*")
foreach(dpi 96 144)
  nuv_add_entry(test_app_lists_${dpi} TARGET test_app_lists
    WRAPPER ${NUV_GUI_SESSION} ${dpi} "${CMAKE_BINARY_DIR}/artifacts/lists/${dpi}dpi"
    ARGS --gtest_filter=${NUV_APP_LISTS_CASES_${dpi}})
endforeach()
