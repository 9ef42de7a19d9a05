#include "cli/run.h"

#ifdef _WIN32

#include <windows.h>

namespace {

// The Windows command line holds at most 32767 UTF-16 units, separators
// included, and one unit never takes more than 3 bytes of UTF-8 (a pair of
// surrogates takes 4), so these hold every argument vector.
constexpr int kMaxCommandLine = 32768;
constexpr int kMaxArguments = kMaxCommandLine / 2 + 1;

char g_utf8_arguments[3 * kMaxCommandLine];
const char* g_argv[kMaxArguments + 1];

}  // namespace

// The arguments are taken as UTF-16 and handed on as UTF-8, so that names
// outside the ANSI code page reach open_file intact; the run sequence sees
// the same bytes on every platform.
int wmain(int argc, wchar_t** argv) {
    if (argc > kMaxArguments) {
        argc = kMaxArguments;
    }
    int used = 0;
    for (int i = 0; i < argc; ++i) {
        const int room = static_cast<int>(sizeof g_utf8_arguments) - used;
        if (room <= 0) {
            argc = i;  // cannot happen within the command line's limit
            break;
        }
        int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, g_utf8_arguments + used, room,
                                       nullptr, nullptr);
        if (size == 0) {
            g_utf8_arguments[used] = '\0';
            size = 1;
        }
        g_argv[i] = g_utf8_arguments + used;
        used += size;
    }
    g_argv[argc] = nullptr;
    return run(argc, g_argv);
}

#else

#include <signal.h>

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A write past the file-size limit (ulimit -f) would kill the program
    // with a partial destination and no message; ignored, the write fails
    // with EFBIG instead, and the run reports it as any failed write.
    signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    // Likewise a message written into a closed pipe would kill it with status
    // 141; ignored, the write fails with EPIPE and the run ends with its own
    // status, as on every other build.
    signal(SIGPIPE, SIG_IGN);
#endif
    return run(argc, argv);
}

#endif
