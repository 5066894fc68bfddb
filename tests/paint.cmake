# The painting of the main window and its buttons: the pure decisions as tables, the drawing
# read back from memory bitmaps, every view at 96, 120 and 144 DPI saved under
# artifacts/paint/ of the build tree with a contact sheet (ImageMagick), and the repaint
# benchmark (bench_paint).
set(NUV_PAINT_CANVAS test_paint_canvas.cpp app/app_process.cpp support/test_paths.cpp)

nuv_add_test(test_paint_rules SOURCES test_paint_rules.cpp LIBS nuv_app_ui TIMEOUT 60)
nuv_add_test(test_paint_draw SOURCES test_paint_draw.cpp ${NUV_PAINT_CANVAS}
  LIBS nuv_app_ui TIMEOUT 900)
add_dependencies(test_paint_draw nuvphone)
nuv_add_test(test_paint_calls SOURCES test_paint_calls.cpp ${NUV_PAINT_CANVAS}
  LIBS nuv_app_ui TIMEOUT 900)
add_dependencies(test_paint_calls nuvphone)
nuv_add_test(test_paint_screens SOURCES test_paint_screens.cpp ${NUV_PAINT_CANVAS}
  LIBS nuv_app_ui TIMEOUT 900)
add_dependencies(test_paint_screens nuvphone)
set_tests_properties(test_paint_screens PROPERTIES FIXTURES_SETUP paint_screens)

# PNG copies, and one contact sheet of every view at the three DPIs.
string(CONCAT NUV_PAINT_SHEET
  "cd '${CMAKE_BINARY_DIR}/artifacts/paint' && "
  "for f in *.bmp */*.bmp; do convert \"$f\" \"\${f%.bmp}.png\" || exit 1; done && "
  "montage -label '%d/%t' -font DejaVu-Sans -pointsize 11 -geometry +6+6 -tile 10x "
  "-background '#888' 96dpi/*.png 120dpi/*.png 144dpi/*.png contact-sheet.png")
add_test(NAME test_paint_contact_sheet COMMAND sh -c "${NUV_PAINT_SHEET}")
set_tests_properties(test_paint_contact_sheet PROPERTIES FIXTURES_REQUIRED paint_screens
  TIMEOUT 900)

add_executable(bench_paint bench/bench_paint.cpp ${NUV_PAINT_CANVAS})
target_include_directories(bench_paint PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(bench_paint PRIVATE nuv_app_ui)
add_dependencies(bench_paint nuvphone)

# The real program's WM_PAINT timed from outside, in a GUI session at the DPI to measure:
#   tests/app/gui-session.sh 144 build/artifacts/bench/144dpi tools/wine-run.sh build/tests/bench_paint_window.exe
add_executable(bench_paint_window bench/bench_paint_window.cpp app/app_process.cpp support/test_paths.cpp)
target_include_directories(bench_paint_window PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/app" "${CMAKE_CURRENT_SOURCE_DIR}")
add_dependencies(bench_paint_window nuvphone)
