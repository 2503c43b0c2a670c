// WebView2.h names this header with capitals; Debian's mingw-w64 ships it in lower case.
#pragma once
#include <eventtoken.h>
