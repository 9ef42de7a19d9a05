// End-to-end tests: the built executable run as a user runs it, each test in
// a fresh folder, checking exit status, standard output and the destination.
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace {

const char kUsage[] =
    "Usage: KELPWYN <srcfile> <destfile> <options>\n"
    "-b Produce binary output\n"
    "-c Produce output in Hollowquench format (deprecated)\n"
    "\n"
    "Takes a Brindlewick V1 or V2 instrument and outputs the corresponding Sparrow-\n"
    "glint effect data as source code (default) or binary. Things that cannot be\n"
    "converted and will result in an error:\n"
    "- Waveforms greater than $81\n"
    "- Relative notes\n"
    "- Wavetable longer than 128 bytes\n"
    "- Octave 0\n"
    "Things that will be lost in conversion:\n"
    "- Wavetable loops\n"
    "- Pulsewidth modulation\n"
    "- Filter effects\n";

// The same nine values as raw bytes, as an assembler line and as a hex list, neither text ending
// in a line break. The binary one needs its length: its third byte is zero, so the literal alone
// would give just $08,$09.
const Bytes kWorkedBinary("\x08\x09\x00\xDF\x81\xA0\x41\xA0\x00", 9);
const Bytes kWorkedAssembler = "        dc.b $08,$09,$00,$DF,$81,$A0,$41,$A0,$00";
const Bytes kWorkedHexList = "0x08,0x09,0x00,0xdf,0x81,0xa0,0x41,0xa0,0x00";

struct RunResult {
    // The exit status, or -1 when the process did not exit by itself, as after a signal; a crash
    // therefore matches no status that a test expects.
    int status;
    Bytes output;
};

class CliTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "kelpwyn-cli-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir_ = pattern;
    }

    // rmdir removes only an empty folder, so the files go first. unlink does not remove folders,
    // so tests should make plain files only.
    void TearDown() override {
        for (const std::string& name : entries()) unlink(path(name).c_str());
        rmdir(dir_.c_str());
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // The order is whatever readdir gives, so the tests compare the result only with an empty list
    // or a single name; one expecting more would have to sort.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        DIR* d = opendir(dir_.c_str());
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
        return names;
    }

    // Runs the executable inside the test's folder, so relative paths in
    // `args` name files there. Standard output is captured outside it.
    RunResult run(const std::vector<std::string>& args) const {
        std::string capture = testing::TempDir() + "kelpwyn-out-XXXXXX";
        const int fd = mkstemp(&capture[0]);
        // execv wants a null-terminated array of non-const pointers. They point into args, so args
        // must not change before the child has started.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(KELPWYN_EXE));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        const pid_t pid = fork();
        if (pid == 0) {
            // The folder changes before execv, so a relative KELPWYN_EXE would be looked up inside
            // the test's folder. _exit, unlike exit, does not flush the buffers copied from the
            // test program or run its exit handlers; 127 differs from the 0 and 1 that tests
            // expect.
            if (chdir(dir_.c_str()) != 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(127);
            execv(KELPWYN_EXE, argv.data());
            _exit(127);
        }
        int wait_status = 0;
        // The capture is read only after the child has ended, when its output is complete.
        waitpid(pid, &wait_status, 0);
        close(fd);
        RunResult result{WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, read_file(capture)};
        unlink(capture.c_str());
        return result;
    }

    std::string dir_;
};

TEST_F(CliTest, FewerThanTwoPathsPrintsUsageAndTouchesNothing) {
    EXPECT_EQ(run({}).output, kUsage);
    EXPECT_EQ(run({}).status, 1);
    EXPECT_TRUE(entries().empty());

    write_file(path("lead.ins"), worked_example_file());
    const RunResult one = run({"lead.ins"});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.output, kUsage);
    EXPECT_EQ(entries(), std::vector<std::string>{"lead.ins"});
    EXPECT_EQ(read_file(path("lead.ins")), worked_example_file());
}

struct OptionCase {
    std::vector<std::string> options;
    Bytes expected;
};

// Only arguments 3 onward are options; only their second character counts,
// folded to lower case; -b wins over -c.
TEST_F(CliTest, OptionsChooseTheForm) {
    // By the second character, -cb is c and gives the hex list, --b is another dash and gives the
    // default, and -, / and b have none. In the last case -x and word are passed over without an
    // error and /C still counts.
    const OptionCase cases[] = {
        {{}, kWorkedAssembler},
        {{"-b"}, kWorkedBinary},
        {{"-B"}, kWorkedBinary},
        {{"/b"}, kWorkedBinary},
        {{"-bin"}, kWorkedBinary},
        {{"-c"}, kWorkedHexList},
        {{"/c"}, kWorkedHexList},
        {{"/C"}, kWorkedHexList},
        {{"-c", "-b"}, kWorkedBinary},
        {{"-b", "-c"}, kWorkedBinary},
        {{"-cb"}, kWorkedHexList},
        {{"--b"}, kWorkedAssembler},
        {{"-x"}, kWorkedAssembler},
        {{"-"}, kWorkedAssembler},
        {{"/"}, kWorkedAssembler},
        {{"b"}, kWorkedAssembler},
        {{"-x", "word", "/C"}, kWorkedHexList},
    };
    write_file(path("lead.ins"), worked_example_file());
    // Each run writes over the previous out. The first leaves 48 characters and the second must
    // leave exactly 9 bytes, so an old tail left in place would show.
    for (const OptionCase& c : cases) {
        std::vector<std::string> args = {"lead.ins", "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult result = run(args);
        std::string label;
        for (const std::string& o : c.options) label += o + " ";
        EXPECT_EQ(result.status, 0) << label;
        EXPECT_EQ(result.output, "") << label;
        EXPECT_EQ(read_file(path("out")), c.expected) << label;
    }
}

// A path that looks like an option stays a path. -b is sought as a source and not found; -c
// becomes a file, whose assembler content shows that it did not also choose the hex list.
TEST_F(CliTest, FirstTwoArgumentsAreAlwaysPaths) {
    const RunResult missing = run({"-b", "out.s"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "ERROR: Can't open instrumentfile\n");
    EXPECT_TRUE(entries().empty());

    write_file(path("lead.ins"), worked_example_file());
    const RunResult as_destination = run({"lead.ins", "-c"});
    EXPECT_EQ(as_destination.status, 0);
    EXPECT_EQ(read_file(path("-c")), kWorkedAssembler);
}

// The source is checked before the destination is opened, because opening for writing would
// already empty an existing file. So new.s must not appear, and keep.s must keep its text.
TEST_F(CliTest, UnrecognisedSourceCreatesNoDestination) {
    write_file(path("short.ins"), "BRW");
    write_file(path("other.ins"), "RIFF and some more bytes of another file");
    write_file(path("keep.s"), "precious");

    const RunResult absent = run({"short.ins", "new.s"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.output, "ERROR: File is not a Brindlewick instrument!\n");
    EXPECT_FALSE(file_exists(path("new.s")));

    const RunResult present = run({"other.ins", "keep.s", "-b"});
    EXPECT_EQ(present.status, 1);
    EXPECT_EQ(present.output, "ERROR: File is not a Brindlewick instrument!\n");
    EXPECT_EQ(read_file(path("keep.s")), "precious");

    const RunResult unopened = run({"nothing.ins", "keep.s"});
    EXPECT_EQ(unopened.output, "ERROR: Can't open instrumentfile\n");
    EXPECT_EQ(read_file(path("keep.s")), "precious");
}

// This works because the source is read and closed before the destination is opened; the other way
// round, the instrument would be emptied before it was read. A refused source never gets that far.
TEST_F(CliTest, OnePathAsSourceAndDestination) {
    write_file(path("lead.ins"), worked_example_file());
    const RunResult converted = run({"lead.ins", "lead.ins", "-b"});
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(read_file(path("lead.ins")), kWorkedBinary);

    write_file(path("junk.ins"), "JUNK");
    const RunResult refused = run({"junk.ins", "junk.ins"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "ERROR: File is not a Brindlewick instrument!\n");
    EXPECT_EQ(read_file(path("junk.ins")), "JUNK");
}

TEST_F(CliTest, DestinationThatCannotBeWritten) {
    write_file(path("lead.ins"), worked_example_file());
    // The first two cannot be opened for writing: one lies in a missing folder, the other is a
    // folder. Output this short can wait in the stream's buffer, so the error from /dev/full may
    // show only at the close.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"lead.ins", "no-such-folder/out.s"},
          std::vector<std::string>{"lead.ins", "."},
          // A full device takes the file but not its bytes: not a success.
          std::vector<std::string>{"lead.ins", "/dev/full"},
          std::vector<std::string>{"lead.ins", "/dev/full", "-b"}}) {
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 1) << args[1];
        EXPECT_EQ(result.output, "ERROR: Can't write to output file.\n") << args[1];
    }
}

struct FailureCase {
    Rows wave;
    const char* option;
    const char* message;
    Bytes left_behind;
};

// A failed encoding leaves what was rendered before it, closed, in place.
TEST_F(CliTest, EncodingFailuresKeepThePartialDestination) {
    // Three header bytes, the first note and its waveform, 250 more notes and the end marker: 3 +
    // 1 + 1 + 250 + 1 = 256, one over the limit.
    Bytes all_of_too_long("\x00\x01\x02", 3);
    all_of_too_long += Bytes(1, '\x90') + '\x41' + Bytes(250, '\x90') + Bytes(1, '\0');
    // In the first two cases row 0 is written as $A0,$41 and row 1 is refused before any of its
    // bytes go out. The third is refused only after the end marker, so all 256 bytes remain. -a
    // chooses no form and gives the default.
    const FailureCase cases[] = {
        {{{0x41, 0xA0}, {0x41, 0x20}, kEndRow}, "-a", "ERROR: Relative note or octave 0 found\n",
         "        dc.b $00,$01,$02,$A0,$41"},
        {{{0x41, 0xA0}, {0x90, 0xA0}, kEndRow}, "-c", "ERROR: Waveform greater than $81 found\n",
         "0x00,0x01,0x02,0xa0,0x41"},
        {steady_rows(251, 0x41, 0x90), "-b", "ERROR: Sound effect exceeds 255 bytes\n",
         all_of_too_long},
    };
    for (const FailureCase& c : cases) {
        LaterRevisionFile file;
        file.params = Bytes("\x01\x02", 2);
        file.wave = c.wave;
        write_file(path("bad.ins"), layout(file));
        const RunResult result = run({"bad.ins", "out", c.option});
        EXPECT_EQ(result.status, 1) << c.message;
        EXPECT_EQ(result.output, c.message);
        EXPECT_EQ(read_file(path("out")), c.left_behind) << c.message;
    }
}

// The program runs inside the test's folder, so KELPWYN_EXAMPLES_DIR has to be a path that is
// valid from there.
TEST_F(CliTest, ShippedExamplesConvertAsDocumented) {
    const std::string examples = KELPWYN_EXAMPLES_DIR;
    const RunResult lead = run({examples + "/lead.ins", "lead.s"});
    EXPECT_EQ(lead.status, 0);
    EXPECT_EQ(read_file(path("lead.s")), kWorkedAssembler);

    const RunResult bass = run({examples + "/bass_v1.ins", "bass.bin", "-b"});
    EXPECT_EQ(bass.status, 0);
    // After the header 04 0F 00 come the rows C0 81, A4 41, A4 and A4 40, then the end marker. The
    // third row keeps waveform 41, so it writes its note alone.
    EXPECT_EQ(read_file(path("bass.bin")), Bytes("\x04\x0F\x00\xC0\x81\xA4\x41\xA4\xA4\x40\x00", 11));

    const RunResult arpeggio = run({examples + "/long_arpeggio.ins", "arp.bin", "-b"});
    EXPECT_EQ(arpeggio.status, 0);
    const Bytes stream = read_file(path("arp.bin"));
    EXPECT_EQ(stream.size(), 254u);
    EXPECT_EQ(stream.back(), '\0');

    const RunResult harsh = run({examples + "/harsh_noise.ins", "harsh.s"});
    EXPECT_EQ(harsh.status, 1);
    EXPECT_EQ(harsh.output, "ERROR: Waveform greater than $81 found\n");
}

}  // namespace
