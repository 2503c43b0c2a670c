# Test cases that cannot hold on Windows by their nature (file modes, POSIX signals and
# processes): the Windows build's ctest shows them as "Not Run (Disabled)" instead of running
# them. Each call names the reason once for its cases:
#   varnel_windows_skip(storage_tests "file modes" Suite.Case ...)
# A name that no longer matches a discovered case is reported, so the list cannot go stale.
function(varnel_windows_skip target reason)
  if(NOT WIN32)
    return()
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_windows_skips.cmake)
  get_property(started GLOBAL PROPERTY VARNEL_WINDOWS_SKIPS_${target})
  if(NOT started)
    # Read after gtest_discover_tests' own file, which sets ${target}_TESTS.
    file(WRITE ${file} "# The ${target} cases that cannot hold on Windows (cmake/windows_skips.cmake).\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
    set_property(GLOBAL PROPERTY VARNEL_WINDOWS_SKIPS_${target} TRUE)
  endif()
  foreach(test IN LISTS ARGN)
    file(APPEND ${file} "# ${reason}
list(FIND ${target}_TESTS \"${test}\" found)
if(found EQUAL -1)
  message(WARNING \"varnel_windows_skip: ${target} has no case ${test}\")
else()
  set_tests_properties(\"${test}\" PROPERTIES DISABLED TRUE)
endif()
")
  endforeach()
endfunction()
