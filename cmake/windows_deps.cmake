# The cross build's libraries (make windows). tools/windows/deps.sh builds the ones Debian has no
# mingw-w64 package for into its cache and writes their folders to VARNEL_WINDOWS_DEPS_FILE. The
# targets keep the names the Linux build gets from pkg-config, so the folders link the same way.
set(VARNEL_WINDOWS_DEPS_FILE "" CACHE FILEPATH "The library folders written by tools/windows/deps.sh")
if(NOT EXISTS "${VARNEL_WINDOWS_DEPS_FILE}")
  message(FATAL_ERROR "The Windows libraries are missing: run `make windows` (tools/windows/deps.sh)")
endif()
include(${VARNEL_WINDOWS_DEPS_FILE})

function(varnel_windows_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PREFIX" "LIBS;SYSTEM_LIBS;DEFINES")
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(files)
  foreach(lib IN LISTS ARG_LIBS)
    set(file ${ARG_PREFIX}/lib/lib${lib}.a)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is missing: remove ${ARG_PREFIX} and run `make windows` again")
    endif()
    list(APPEND files ${file})
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${ARG_PREFIX}/include
    INTERFACE_LINK_LIBRARIES "${files};${ARG_SYSTEM_LIBS}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

varnel_windows_library(OpenSSL::Crypto PREFIX ${VARNEL_WIN_OPENSSL} LIBS crypto SYSTEM_LIBS ws2_32 crypt32 bcrypt)
varnel_windows_library(PkgConfig::SODIUM PREFIX ${VARNEL_WIN_SODIUM} LIBS sodium DEFINES SODIUM_STATIC)
varnel_windows_library(PkgConfig::ARGON2 PREFIX ${VARNEL_WIN_ARGON2} LIBS argon2)
varnel_windows_library(PkgConfig::BROTLI PREFIX ${VARNEL_WIN_BROTLI}
  LIBS brotlienc-static brotlidec-static brotlicommon-static)

# JSON is header-only: Debian's own headers, reached through a folder that holds only them (the
# Linux /usr/include must stay out of a Windows build).
set(VARNEL_WIN_HEADERS ${CMAKE_BINARY_DIR}/linux-headers)
file(MAKE_DIRECTORY ${VARNEL_WIN_HEADERS})
foreach(header nlohmann)
  if(NOT EXISTS /usr/include/${header})
    message(FATAL_ERROR "/usr/include/${header} is missing: run `make deps`")
  endif()
  file(CREATE_LINK /usr/include/${header} ${VARNEL_WIN_HEADERS}/${header} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${VARNEL_WIN_HEADERS})
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::HTTPLIB PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VARNEL_WIN_HTTPLIB}/include
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32")

# GoogleTest, built for mingw from Debian's googletest sources.
find_package(GTest CONFIG REQUIRED PATHS ${VARNEL_WIN_GTEST} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
