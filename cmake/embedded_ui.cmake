# The page is built by Vite into this build folder, then packed into a generated C++ table.
# VARNEL_UI_PREBUILT names an already built page folder instead (back-end work while the page
# is being changed).
set(VARNEL_UI_PREBUILT "" CACHE PATH "Embed this built page folder instead of running Vite")
if(VARNEL_UI_PREBUILT)
  set(VARNEL_UI_DIST ${VARNEL_UI_PREBUILT})
else()
set(VARNEL_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
file(GLOB_RECURSE VARNEL_UI_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/ui/*.ts ${CMAKE_SOURCE_DIR}/ui/*.tsx ${CMAKE_SOURCE_DIR}/ui/*.css
  ${CMAKE_SOURCE_DIR}/ui/*.html ${CMAKE_SOURCE_DIR}/ui/*.json ${CMAKE_SOURCE_DIR}/ui/*.svg)
list(FILTER VARNEL_UI_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$")

add_custom_command(
  OUTPUT ${VARNEL_UI_DIST}/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VARNEL_UI_DIST}
  COMMAND ${CMAKE_COMMAND} -E env VARNEL_UI_OUT=${VARNEL_UI_DIST} npm run --silent build:ui
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  DEPENDS ${VARNEL_UI_SOURCES} ${CMAKE_SOURCE_DIR}/package-lock.json
  COMMENT "Building the page with Vite"
  VERBATIM)
endif()

if(CMAKE_CROSSCOMPILING)
  # The packing tool runs during the build, so a cross build makes it for this machine.
  find_program(VARNEL_HOST_CXX NAMES g++ c++ REQUIRED)
  set(VARNEL_EMBED_ASSETS ${CMAKE_BINARY_DIR}/host-tools/embed_assets)
  add_custom_command(
    OUTPUT ${VARNEL_EMBED_ASSETS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host-tools
    COMMAND ${VARNEL_HOST_CXX} -std=c++23 -O2 ${CMAKE_SOURCE_DIR}/tools/embed_assets.cpp -lbrotlienc
            -o ${VARNEL_EMBED_ASSETS}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/embed_assets.cpp
    COMMENT "Building the page packer for this machine"
    VERBATIM)
else()
  add_executable(embed_assets tools/embed_assets.cpp)
  target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI)
  target_compile_options(embed_assets PRIVATE -fno-sanitize=all)
  target_link_options(embed_assets PRIVATE -fno-sanitize=all)
  set(VARNEL_EMBED_ASSETS embed_assets)
endif()

set(VARNEL_ASSET_TABLE ${CMAKE_BINARY_DIR}/generated/asset_table.cpp)
add_custom_command(
  OUTPUT ${VARNEL_ASSET_TABLE}
  COMMAND ${VARNEL_EMBED_ASSETS} ${VARNEL_UI_DIST} ${VARNEL_ASSET_TABLE}
  DEPENDS ${VARNEL_EMBED_ASSETS} ${VARNEL_UI_DIST}/index.html
  COMMENT "Embedding the page (Brotli)"
  VERBATIM)

add_library(varnel_ui_assets STATIC ${VARNEL_ASSET_TABLE})
# The table implements host/asset_table.h and sees nothing else of the project.
target_include_directories(varnel_ui_assets PRIVATE ${VARNEL_INCLUDE_ROOTS}/host)
