# Turns a .sql file into a C++ source that returns its text, so the script is compiled into the
# program. Called at build time: cmake -DIN=<file.sql> -DOUT=<file.cpp> -DFUNCTION=<name> -P embed_sql.cmake
file(READ ${IN} SQL_TEXT)
set(DELIMITER "varnel_sql")
string(FIND "${SQL_TEXT}" ")${DELIMITER}\"" _clash)
if(NOT _clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw-string delimiter )${DELIMITER}\"")
endif()
file(WRITE ${OUT}.tmp
  "// DO NOT EDIT! Generated at build time from ${IN} by embed_sql.cmake.\n"
  "#include <string_view>\n\n"
  "namespace varnel {\n\n"
  "std::string_view ${FUNCTION}() {\n"
  "  static constexpr std::string_view kText = R\"${DELIMITER}(${SQL_TEXT})${DELIMITER}\";\n"
  "  return kText;\n"
  "}\n\n"
  "}  // namespace varnel\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
