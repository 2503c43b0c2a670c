# The desktop window (build/varnel): GTK 3 + WebKitGTK 4.1. Its GUI code stays out of
# varnel_core in the small varnel_shell library.
if(NOT VARNEL_DESKTOP)
  return()
endif()

pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1)

add_library(varnel_shell STATIC shell_context.cpp shell_gtk.cpp)
target_link_libraries(varnel_shell PUBLIC varnel_core PkgConfig::GTK3 PkgConfig::WEBKITGTK)
target_compile_options(varnel_shell PRIVATE ${VARNEL_WARNINGS})

add_executable(varnel main_desktop.cpp)
target_link_libraries(varnel PRIVATE varnel_shell)
target_compile_options(varnel PRIVATE ${VARNEL_WARNINGS})
set_target_properties(varnel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

add_executable(desktop_shell_tests desktop_shell_test.cpp)
target_link_libraries(desktop_shell_tests PRIVATE varnel_shell GTest::gtest_main)
target_compile_options(desktop_shell_tests PRIVATE ${VARNEL_WARNINGS})
gtest_discover_tests(desktop_shell_tests DISCOVERY_TIMEOUT 60)

# The real window under Xvfb, driven by WebKitWebDriver. Exit code 77 = no X server here.
# Once, in the normal build: the toolkit's own allocations drown a sanitizer's leak report.
if(NOT VARNEL_SANITIZE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME desktop_window
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/desktop_window_test.py $<TARGET_FILE:varnel>
                   ${CMAKE_BINARY_DIR}/desktop-window.png)
  set_tests_properties(desktop_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)
endif()

include(GNUInstallDirs)
install(TARGETS varnel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES desktop/app.varnel.desktop.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/app.varnel.desktop.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
