# The desktop window's GTK code stays out of varnel_host in the small varnel_shell library;
# the program itself (build/varnel) is put together in app/.
if(NOT VARNEL_DESKTOP)
  return()
endif()

pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1)

varnel_folder_library(varnel_shell host)
target_sources(varnel_shell PRIVATE shell_gtk.cpp)
target_link_libraries(varnel_shell PUBLIC varnel_host varnel_update PkgConfig::GTK3 PkgConfig::WEBKITGTK)

add_executable(desktop_shell_tests desktop_shell_test.cpp)
target_link_libraries(desktop_shell_tests PRIVATE varnel_shell GTest::gtest_main)
target_compile_options(desktop_shell_tests PRIVATE ${VARNEL_WARNINGS})
gtest_discover_tests(desktop_shell_tests DISCOVERY_TIMEOUT 60)

include(GNUInstallDirs)
install(FILES desktop/app.varnel.desktop.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/app.varnel.desktop.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
