#include "cli/open_file.h"

#ifdef _WIN32

#include <windows.h>

namespace {

// The longest path that the wide-character file API accepts, in UTF-16
// units with the terminator; a longer one cannot name a file anyway.
constexpr int kMaxWidePath = 32768;
constexpr int kMaxMode = 8;

wchar_t g_wide_path[kMaxWidePath];

}  // namespace

// The narrow fopen would take the path in the ANSI code page, which cannot
// hold most of the names that Windows can; the wide API takes them all.
FILE* open_file(const char* path, const char* mode) {
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, g_wide_path, kMaxWidePath) ==
        0) {
        return nullptr;
    }
    wchar_t wide_mode[kMaxMode] = {};
    for (int i = 0; i < kMaxMode - 1 && mode[i] != '\0'; ++i) {
        wide_mode[i] = static_cast<wchar_t>(mode[i]);
    }
    return _wfopen(g_wide_path, wide_mode);
}

#else

FILE* open_file(const char* path, const char* mode) {
    return fopen(path, mode);
}

#endif
