// The reference for the command's words: every text that it prints, held
// here literally on purpose. Everything else (the documents, the end-to-end
// table, the API's facts) is made from the converter's table, so rewording
// a message fails this test and no other.
#include "converter/messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/test_files.h"

namespace {

TEST(MessagesTest, EachOutcomeHasItsNameAndWords) {
    struct Case {
        ConversionStatus status;
        const char* name;
        const char* message;
    };
    // Success has an empty message, so there is nothing to print for it. The other messages carry
    // their own line end, which the comparison covers too.
    const Case cases[] = {
        {ConversionStatus::Converted, "converted", ""},
        {ConversionStatus::SourceUnreadable, "unreadable", "ERROR: Can't open instrumentfile\n"},
        {ConversionStatus::NotAnInstrument, "not-instrument",
         "ERROR: File is not a Brindlewick instrument!\n"},
        {ConversionStatus::DestinationUnwritable, "unwritable",
         "ERROR: Can't write to output file.\n"},
        {ConversionStatus::BadNote, "note", "ERROR: Relative note or octave 0 found\n"},
        {ConversionStatus::BadWaveform, "waveform", "ERROR: Waveform greater than $81 found\n"},
        {ConversionStatus::TooLong, "length", "ERROR: Sound effect exceeds 255 bytes\n"},
    };
    // Ties the table to the enum: a status added to the converter stops this test from compiling
    // until it gets a row. Just the number of rows is compared, so each row must name a different
    // status.
    static_assert(sizeof cases / sizeof cases[0] == kConversionStatusCount, "every status");
    for (const Case& c : cases) {
        // Both functions return C strings, so the texts are compared, not the pointers.
        EXPECT_STREQ(outcome_name(c.status), c.name);
        EXPECT_STREQ(conversion_message(c.status), c.message) << c.name;
    }
}

TEST(MessagesTest, UnknownSyntaxNamesEveryAssembler) {
    // This message is written to a stream instead of being returned, so written_by captures it
    // from a scratch file and hands it back as a string.
    EXPECT_EQ(written_by(write_unknown_syntax_message),
              "ERROR: --syntax=NAME takes dasm, acme, ca65, 64tass, xa or kickass\n");
}

TEST(MessagesTest, UsageText) {
    // The adjacent literals join into one string that must match to the last character: the blank
    // line after the options, the word split by a hyphen at a line end, and the final line end are
    // all part of it.
    EXPECT_STREQ(kUsageText,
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
                 "- Filter effects\n");
}

}  // namespace
