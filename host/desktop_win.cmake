# The desktop window on Windows (varnel.exe): a Win32 window hosting WebView2. Its WebView2 code
# stays out of varnel_host in the small varnel_shell library, as the GTK window's does on Linux.
if(NOT WIN32)
  return()
endif()

include(${CMAKE_SOURCE_DIR}/cmake/webview2.cmake)

varnel_folder_library(varnel_shell host)
target_sources(varnel_shell PRIVATE shell_win.cpp webview2_runtime_win.cpp)
target_link_libraries(varnel_shell PUBLIC varnel_host varnel_update varnel_webview2_sdk
  ole32 oleaut32 uuid shlwapi shell32 user32 advapi32)

# The runtime lookup against registry values and folders the tests make.
add_executable(shell_win_tests webview2_runtime_win_test.cpp)
target_link_libraries(shell_win_tests PRIVATE varnel_shell GTest::gtest_main)
target_compile_options(shell_win_tests PRIVATE ${VARNEL_WARNINGS})
# The registry value the runtime is found by is shared with the window's end-to-end tests.
gtest_discover_tests(shell_win_tests DISCOVERY_TIMEOUT 60 PROPERTIES RESOURCE_LOCK webview2_registry)
