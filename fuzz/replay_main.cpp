// Replays saved inputs through a fuzz target without libFuzzer, so that the
// ordinary test run checks every input ever kept. Arguments are files or
// folders of files; a broken property aborts the run.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool replay_file(const std::string& path) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return false;
    std::vector<std::uint8_t> bytes;
    int c;
    while ((c = std::fgetc(stream)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(stream);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

int replay(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return -1;
    if (!S_ISDIR(info.st_mode)) return replay_file(path) ? 1 : -1;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return -1;
    int count = 0;
    // readdir gives nullptr both at the end and on an error; only errno
    // tells them apart, and a listing cut short must not pass.
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!replay_file(path + "/" + name)) {
            count = -1;
            break;
        }
        ++count;
    }
    if (errno != 0) count = -1;
    closedir(dir);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    // Paths first: the command-line target changes the working folder.
    std::vector<std::string> paths(argv + 1, argv + argc);
    LLVMFuzzerInitialize(&argc, &argv);
    int total = 0;
    for (const std::string& path : paths) {
        const int count = replay(path);
        if (count < 0) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        total += count;
    }
    std::fprintf(stderr, "replayed %d inputs\n", total);
    return total > 0 ? 0 : 1;
}
