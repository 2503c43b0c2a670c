# Test cases that cannot hold on Windows by their nature (POSIX file modes, POSIX signals and
# processes, Linux programs): the Windows build's ctest shows them as "Not Run (Disabled)" instead
# of running them. Each call names the reason once for its cases:
#   varnel_windows_skip(storage_tests "POSIX file modes" Suite.Case .*/Param.Case/.* ...)
# A name is a regular expression for the whole case name (a parameterised case's name may carry
# its "  # GetParam() = ..." note). One that matches no case is reported, so the list cannot go
# stale.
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
  foreach(pattern IN LISTS ARGN)
    file(APPEND ${file} "# ${reason}
set(matched FALSE)
foreach(name IN LISTS ${target}_TESTS)
  if(name MATCHES \"^${pattern}($|  # )\")
    set_tests_properties(\"\${name}\" PROPERTIES DISABLED TRUE)
    set(matched TRUE)
  endif()
endforeach()
if(NOT matched)
  message(WARNING \"varnel_windows_skip: ${target} has no case ${pattern}\")
endif()
")
  endforeach()
endfunction()
