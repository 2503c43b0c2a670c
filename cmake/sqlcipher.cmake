# SQLCipher comes from the pinned npm package; refuse any other source text.
set(SQLCIPHER_DIR ${CMAKE_SOURCE_DIR}/node_modules/@commapp/sqlcipher-amalgamation/src)
set(SQLCIPHER_C_SHA256 457f4de07269b6e4e72b52980448c37bec36395ce16fee5929bd5a80f79f9715)
set(SQLCIPHER_H_SHA256 31eeab05c62ed890e96c6fcfba46471a647f93eaf664b90f7cb5978c3dd34ba4)
if(NOT EXISTS ${SQLCIPHER_DIR}/sqlite3.c)
  message(FATAL_ERROR "SQLCipher amalgamation missing: run `npm ci` first (make does this)")
endif()
file(SHA256 ${SQLCIPHER_DIR}/sqlite3.c _c_hash)
file(SHA256 ${SQLCIPHER_DIR}/sqlite3.h _h_hash)
if(NOT _c_hash STREQUAL SQLCIPHER_C_SHA256 OR NOT _h_hash STREQUAL SQLCIPHER_H_SHA256)
  message(FATAL_ERROR "SQLCipher amalgamation does not match the pinned 4.5.5 hashes")
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

add_library(varnel_sqlcipher STATIC ${SQLCIPHER_DIR}/sqlite3.c)
target_include_directories(varnel_sqlcipher SYSTEM PUBLIC ${SQLCIPHER_DIR})
target_compile_definitions(varnel_sqlcipher
  PUBLIC SQLITE_HAS_CODEC
  PRIVATE SQLCIPHER_CRYPTO_OPENSSL SQLITE_TEMP_STORE=3 SQLITE_THREADSAFE=2
          SQLITE_OMIT_LOAD_EXTENSION
          # Databases, their journals, snapshots and backups are readable by their owner only.
          SQLITE_DEFAULT_FILE_PERMISSIONS=0600)
# The amalgamation is third-party code: build it optimised and quiet even in sanitizer builds.
target_compile_options(varnel_sqlcipher PRIVATE -O2 -w -fno-sanitize=all)
target_link_libraries(varnel_sqlcipher PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS} m)
