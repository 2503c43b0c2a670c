# The WebView2 SDK for the Windows window: NuGet's Microsoft.Web.WebView2, one pinned version,
# fetched at configure time into a cache outside the clone and used only after its SHA-256 matched.
# Nothing of the package is committed, and only the Windows build reads this file.
#
# Of the package only build/native/include/WebView2.h is used. The program finds the installed
# runtime itself (host/webview2_runtime_win.cpp), so varnel.exe stays one file: no loader DLL
# beside it, and WebView2LoaderStatic.lib is MSVC-only.
set(VARNEL_WEBVIEW2_VERSION 1.0.2903.40)
set(VARNEL_WEBVIEW2_SHA256 ef128016dd1e51c59178c827ed5b8aa3322c57afa8675d930f8109505542ad74)
set(VARNEL_WEBVIEW2_URL
  "https://api.nuget.org/v3-flatcontainer/microsoft.web.webview2/${VARNEL_WEBVIEW2_VERSION}/microsoft.web.webview2.${VARNEL_WEBVIEW2_VERSION}.nupkg")

if(DEFINED ENV{VARNEL_NUGET_CACHE})
  set(cache "$ENV{VARNEL_NUGET_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(cache "$ENV{XDG_CACHE_HOME}/varnel/nuget")
else()
  set(cache "$ENV{HOME}/.cache/varnel/nuget")
endif()
set(package "${cache}/microsoft.web.webview2.${VARNEL_WEBVIEW2_VERSION}.nupkg")

# A cached file is checked like a fresh download: a damaged or replaced one is fetched again.
set(have_package FALSE)
if(EXISTS "${package}")
  file(SHA256 "${package}" cached_hash)
  if(cached_hash STREQUAL VARNEL_WEBVIEW2_SHA256)
    set(have_package TRUE)
  else()
    file(REMOVE "${package}")
  endif()
endif()
if(NOT have_package)
  message(STATUS "Fetching Microsoft.Web.WebView2 ${VARNEL_WEBVIEW2_VERSION} from NuGet")
  file(DOWNLOAD "${VARNEL_WEBVIEW2_URL}" "${package}.part" STATUS status TLS_VERIFY ON
    EXPECTED_HASH SHA256=${VARNEL_WEBVIEW2_SHA256})
  list(GET status 0 code)
  if(NOT code EQUAL 0)
    file(REMOVE "${package}.part")
    list(GET status 1 reason)
    message(FATAL_ERROR "The WebView2 SDK could not be fetched from ${VARNEL_WEBVIEW2_URL}: ${reason}")
  endif()
  file(RENAME "${package}.part" "${package}")
endif()

set(VARNEL_WEBVIEW2_DIR "${CMAKE_BINARY_DIR}/webview2-sdk")
if(NOT EXISTS "${VARNEL_WEBVIEW2_DIR}/${VARNEL_WEBVIEW2_SHA256}")
  file(REMOVE_RECURSE "${VARNEL_WEBVIEW2_DIR}")
  file(ARCHIVE_EXTRACT INPUT "${package}" DESTINATION "${VARNEL_WEBVIEW2_DIR}/package"
    PATTERNS build/native/include/WebView2.h)
  file(TOUCH "${VARNEL_WEBVIEW2_DIR}/${VARNEL_WEBVIEW2_SHA256}")
endif()

# WebView2.h as mingw-w64 can read it: its folder, and ours with the one header it names by a
# case Debian's mingw headers do not have (EventToken.h; theirs is eventtoken.h).
add_library(varnel_webview2_sdk INTERFACE)
target_include_directories(varnel_webview2_sdk SYSTEM INTERFACE
  "${VARNEL_WEBVIEW2_DIR}/package/build/native/include" "${CMAKE_SOURCE_DIR}/cmake/webview2-mingw")
