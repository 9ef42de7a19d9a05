// Fuzz target: the fuzzer's bytes become options for a whole run against
// scratch files in a private temporary folder. The first byte only picks the
// source and destination from a fixed set, so no fuzzed path is ever opened.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/run.h"
#include "converter/assembler_syntax.h"
#include "converter/messages.h"
#include "converter/output_form.h"
#include "fuzz/fuzz_check.h"
#include "tests/test_files.h"

namespace {

// The worked example's file, from the tests' instrument builder.
const Bytes g_worked_example = worked_example_file();
const char kNotAnInstrument[] = "RIFF0000";

const char kBinary[] = "\x08\x09\x00\xDF\x81\xA0\x41\xA0\x00";
// The worked example's assembler lines, by ByteDirective; the names that
// --syntax takes, and the directive of each, are the converter's table.
const char* const kAssemblerLines[] = {
    "        dc.b $08,$09,$00,$DF,$81,$A0,$41,$A0,$00",
    "        !byte $08,$09,$00,$DF,$81,$A0,$41,$A0,$00",
    "        .byte $08,$09,$00,$DF,$81,$A0,$41,$A0,$00",
};
static_assert(sizeof kAssemblerLines / sizeof kAssemblerLines[0] ==
                  static_cast<unsigned>(ByteDirective::Count),
              "the worked example's lines for each ByteDirective");
const char kHexList[] = "0x08,0x09,0x00,0xdf,0x81,0xa0,0x41,0xa0,0x00";
// The worked example in each form, by OutputForm; the assembler form's is
// the --syntax options' line of kAssemblerLines.
struct WorkedExample {
    const char* bytes;
    std::size_t size;
};
const WorkedExample kWorkedExamples[] = {
    {nullptr, 0},
    {kHexList, sizeof kHexList - 1},
    {kBinary, sizeof kBinary - 1},
};
static_assert(sizeof kWorkedExamples / sizeof kWorkedExamples[0] ==
                  static_cast<unsigned>(OutputForm::Count),
              "the worked example in each OutputForm");

// The converter's message for an unknown name, as its own writer words it.
char g_unknown_syntax[512];

void make_unknown_syntax_message() {
    std::FILE* stream = fmemopen(g_unknown_syntax, sizeof g_unknown_syntax - 1, "w");
    FUZZ_CHECK(stream != nullptr);
    write_unknown_syntax_message(stream);
    FUZZ_CHECK(std::fclose(stream) == 0);
}

// The scratch files, all inside one private folder, named by full path so
// that the fuzzer's own corpus and artifact paths keep working.
enum Scratch { kLead, kJunk, kMissing, kOut, kNoFolderOut, kMessages, kScratchCount };
const char* const kScratchNames[kScratchCount] = {"lead.ins", "junk.ins",           "missing.ins",
                                                  "out",      "no-such-folder/out", "messages"};
const Scratch kSources[] = {kLead, kJunk, kMissing, kLead};
const Scratch kDestinations[] = {kOut, kNoFolderOut, kLead, kJunk};

constexpr int kMaxArguments = 16;
constexpr std::size_t kMaxFileSize = 4096;

char g_folder[] = "/tmp/kelpwyn-fuzz-XXXXXX";
char g_paths[kScratchCount][sizeof g_folder + 32];

struct FileContent {
    bool exists;
    std::size_t size;
    char bytes[kMaxFileSize];
};

void put_file(Scratch file, const char* bytes, std::size_t size) {
    std::FILE* stream = std::fopen(g_paths[file], "wb");
    FUZZ_CHECK(stream != nullptr);
    std::fwrite(bytes, 1, size, stream);
    std::fclose(stream);
}

void get_file(Scratch file, FileContent& content) {
    std::FILE* stream = std::fopen(g_paths[file], "rb");
    content.exists = stream != nullptr;
    content.size = 0;
    if (stream == nullptr) return;
    content.size = std::fread(content.bytes, 1, sizeof content.bytes, stream);
    std::fclose(stream);
}

bool holds(const FileContent& content, const char* bytes, std::size_t size) {
    return content.exists && content.size == size && std::memcmp(content.bytes, bytes, size) == 0;
}

bool holds(const FileContent& content, const char* text) {
    return holds(content, text, std::strlen(text));
}

bool holds_worked_example(const FileContent& content) {
    return holds(content, g_worked_example.data(), g_worked_example.size());
}

// The form the options ask for, decided the plain way: of the forms whose
// letter is some option's second character, in either case, the one latest
// in the table (binary over the hex list); else the default.
OutputForm wanted_form(int argc, char** argv) {
    int latest = 0;
    for (int i = 3; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--syntax", 8) == 0 && (arg[8] == '\0' || arg[8] == '=')) continue;
        if ((arg[0] == '-' || arg[0] == '/') && std::strlen(arg) > 1) {
            for (int row = 1; row < kOutputFormCount; ++row) {
                const char letter = kOutputForms[row].option;
                if ((arg[1] == letter || arg[1] == letter - 'a' + 'A') && row > latest)
                    latest = row;
            }
        }
    }
    return kOutputForms[latest].form;
}

// The assembler text that the --syntax options ask for, or null when one of
// them names no known assembler.
const char* wanted_assembler(int argc, char** argv) {
    const char* text = kAssemblerLines[static_cast<int>(kAssemblerSyntaxes[0].directive)];
    bool known = true;
    for (int i = 3; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--syntax", 8) != 0 || (arg[8] != '\0' && arg[8] != '=')) continue;
        const char* name = arg[8] == '=' ? arg + 9 : "";
        bool found = false;
        for (int s = 0; s < kAssemblerSyntaxCount; ++s) {
            if (std::strcmp(name, kAssemblerSyntaxes[s].name) == 0) {
                text = kAssemblerLines[static_cast<int>(kAssemblerSyntaxes[s].directive)];
                found = true;
            }
        }
        known = known && found;
    }
    return known ? text : nullptr;
}

void remove_folder() {
    for (const char* path : g_paths) std::remove(path);
    rmdir(g_folder);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_CHECK(mkdtemp(g_folder) != nullptr);
    for (int i = 0; i < kScratchCount; ++i) {
        std::snprintf(g_paths[i], sizeof g_paths[i], "%s/%s", g_folder, kScratchNames[i]);
    }
    std::atexit(remove_folder);
    make_unknown_syntax_message();
    // The run's messages go to a file in the folder, to be read back.
    FUZZ_CHECK(std::freopen(g_paths[kMessages], "w+", stdout) != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    put_file(kLead, g_worked_example.data(), g_worked_example.size());
    put_file(kJunk, kNotAnInstrument, std::strlen(kNotAnInstrument));
    std::remove(g_paths[kOut]);

    // Byte 0 picks the paths; the rest are options split at zero bytes.
    const Scratch source = kSources[data[0] & 3];
    const Scratch destination = kDestinations[(data[0] >> 2) & 3];
    static char text[kMaxFileSize + 1];
    const std::size_t text_size = size - 1 < kMaxFileSize ? size - 1 : kMaxFileSize;
    std::memcpy(text, data + 1, text_size);
    text[text_size] = '\0';
    char program[] = "kelpwyn";
    char* argv[kMaxArguments + 1] = {program, g_paths[source], g_paths[destination]};
    // Now and then too few paths, for the usage text; options only after two.
    int argc = (data[0] & 0x10) ? 1 + (data[0] >> 5) % 2 : 3;
    for (std::size_t start = 0; argc >= 3 && start < text_size && argc < kMaxArguments;) {
        argv[argc++] = text + start;
        start += std::strlen(text + start) + 1;
    }
    argv[argc] = nullptr;

    std::rewind(stdout);
    FUZZ_CHECK(ftruncate(fileno(stdout), 0) == 0);
    const int status = run(argc, argv);
    std::fflush(stdout);
    FileContent message;
    get_file(kMessages, message);

    FUZZ_CHECK(status == 0 || status == 1);
    FUZZ_CHECK((status == 0) == (message.size == 0));
    FileContent lead;
    FileContent junk;
    FileContent out;
    get_file(kLead, lead);
    get_file(kJunk, junk);
    get_file(kOut, out);
    // A file not named as the destination is never touched.
    if (argc < 3 || destination != kJunk) FUZZ_CHECK(holds(junk, kNotAnInstrument));
    if (argc < 3 || destination != kLead) FUZZ_CHECK(holds_worked_example(lead));

    if (argc < 3) {
        FUZZ_CHECK(status == 1 && holds(message, kUsageText));
        FUZZ_CHECK(!out.exists);
        return 0;
    }
    const char* const assembler = wanted_assembler(argc, argv);
    if (assembler == nullptr) {
        // Refused before anything is opened.
        FUZZ_CHECK(holds(message, g_unknown_syntax));
        FUZZ_CHECK(!out.exists);
        FUZZ_CHECK(holds(junk, kNotAnInstrument) && holds_worked_example(lead));
        return 0;
    }
    if (source != kLead) {
        FUZZ_CHECK(holds(message,
                         conversion_message(source == kJunk ? ConversionStatus::NotAnInstrument
                                                            : ConversionStatus::SourceUnreadable)));
        // Nothing is created, and nothing is replaced, before the source is recognised.
        FUZZ_CHECK(!out.exists);
        FUZZ_CHECK(holds(junk, kNotAnInstrument) && holds_worked_example(lead));
        return 0;
    }
    if (destination == kNoFolderOut) {
        FUZZ_CHECK(holds(message, conversion_message(ConversionStatus::DestinationUnwritable)));
        return 0;
    }

    FUZZ_CHECK(status == 0);
    const FileContent& written = destination == kOut ? out : destination == kLead ? lead : junk;
    const OutputForm form = wanted_form(argc, argv);
    if (form == OutputForm::AssemblerSource) {
        FUZZ_CHECK(holds(written, assembler));
    } else {
        const WorkedExample& example = kWorkedExamples[static_cast<int>(form)];
        FUZZ_CHECK(holds(written, example.bytes, example.size));
    }
    return 0;
}
