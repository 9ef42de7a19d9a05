#include "converter/instrument_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/test_files.h"

namespace {

// Compares all kTableRows rows, not just those within a count, so stray data left beyond the last
// row counts as a difference too. The array references keep the size in the type, so a table of
// another length does not compile.
bool rows_equal(const TablePair (&a)[kTableRows], const TablePair (&b)[kTableRows]) {
    for (int i = 0; i < kTableRows; ++i) {
        if (a[i].left != b[i].left || a[i].right != b[i].right) return false;
    }
    return true;
}

bool same_instrument(const Instrument& a, const Instrument& b) {
    return std::memcmp(a.params, b.params, sizeof a.params) == 0 &&
           std::memcmp(a.name, b.name, sizeof a.name) == 0 && a.pulse_byte == b.pulse_byte &&
           rows_equal(a.wave, b.wave) && rows_equal(a.pulse, b.pulse) &&
           rows_equal(a.filter, b.filter) && a.wave_length == b.wave_length &&
           a.pulse_rows == b.pulse_rows && a.filter_rows == b.filter_rows &&
           a.recognised == b.recognised;
}

TEST(InstrumentReaderTest, LaterRevisionInterleavesColumnsIntoRows) {
    LaterRevisionFile file;
    file.params = Bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    // The wave table is stored as 03, 41 21 FF, A0 B0 00: the count, then the left column, then
    // the right. Row 1 must therefore pair the second byte of each column, 0x21 with 0xB0. The end
    // row is a row like the others and is part of the count of 3.
    file.wave = {{0x41, 0xA0}, {0x21, 0xB0}, kEndRow};
    file.pulse = {{0x88, 0x00}, {0x12, 0x34}};
    file.filter = {{0x90, 0x91}};
    const Instrument got = instrument_from(layout(file));

    ASSERT_TRUE(got.recognised);
    EXPECT_EQ(0, std::memcmp(got.params, file.params.data(), 9));
    EXPECT_EQ(0, std::memcmp(got.name, "test instrument!", 16));
    EXPECT_EQ(got.wave_length, 3);
    EXPECT_EQ(got.pulse_rows, 2);
    EXPECT_EQ(got.filter_rows, 1);
    EXPECT_EQ(got.wave[1].left, 0x21);
    EXPECT_EQ(got.wave[1].right, 0xB0);
    EXPECT_EQ(got.wave[2].left, 0xFF);
    EXPECT_EQ(got.wave[3].left, 0);  // rows beyond the count stay zero
    EXPECT_EQ(got.pulse[1].right, 0x34);
    EXPECT_EQ(got.filter[0].right, 0x91);
    EXPECT_EQ(got.pulse_byte, 0x80);
}

struct PulseCase {
    Rows pulse;
    unsigned char expected;
};

// Low nibble of the left byte on top, high nibble of the right byte below;
// no pulse rows leave a zero row 0.
TEST(InstrumentReaderTest, LaterRevisionPulseByteComesFromPulseRowZero) {
    const PulseCase cases[] = {{{{0x88, 0x00}}, 0x80},
                               {{{0xF3, 0xC7}}, 0x3C},
                               {{}, 0x00},
                               {{{0x0A, 0x5F}, {0xFF, 0xFF}}, 0xA5}};
    // Row 0 alone decides: in the last case {0x0A, 0x5F} gives A on top and 5 below, 0xA5, and the
    // 0xFF row after it has no effect.
    for (const PulseCase& c : cases) {
        LaterRevisionFile file;
        file.pulse = c.pulse;
        EXPECT_EQ(instrument_from(layout(file)).pulse_byte, c.expected)
            << c.pulse.size() << " rows";
    }
}

// Each revision of the columns layout reads as the first does, and gives
// its own row's number.
TEST(InstrumentReaderTest, RevisionsOfOneLayoutReadAlike) {
    LaterRevisionFile file;
    file.params = Bytes("\x09\x00\x07", 3);
    file.wave = {{0x81, 0xDF}, kEndRow};
    file.pulse = {{0x88, 0x00}};
    const Instrument first = instrument_from(layout(file));
    for (int i = 0; i < kRevisionCount; ++i) {
        if (kRevisions[i].layout != Layout::Columns) continue;
        file.magic = kRevisions[i].magic;
        const Instrument later = instrument_from(layout(file));
        EXPECT_TRUE(later.recognised) << file.magic;
        EXPECT_EQ(later.revision, i + 1) << file.magic;
        EXPECT_TRUE(same_instrument(first, later)) << file.magic;
    }
}

// A file of every layout at its largest is exactly the longest file that the
// table gives for it, and the reader reads it to its last byte and no
// further: the capacity that the API and the page read is enough and no more.
TEST(InstrumentReaderTest, EachRevisionReadsItsLongestFileAndNoMore) {
    Rows full;
    for (int i = 0; i < kTableRows; ++i) {
        full.push_back({static_cast<unsigned char>(i), static_cast<unsigned char>(i ^ 0x5A)});
    }
    size_t most = 0;
    for (int i = 0; i < kRevisionCount; ++i) {
        const Revision& revision = kRevisions[i];
        Bytes file;
        if (revision.layout == Layout::Interleaved) {
            file = revision_1_file(1, 2, 3, Bytes(kTableRows, '\x41'));
            file.replace(0, kMagicLength, revision.magic);
        } else {
            LaterRevisionFile later;
            later.magic = revision.magic;
            later.wave = later.pulse = later.filter = full;
            file = layout(later);
        }
        EXPECT_EQ(file.size(), longest_file(revision.layout)) << revision.magic;
        std::FILE* stream = std::tmpfile();
        const Bytes bytes = file + Bytes(64, '\x77');
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::rewind(stream);
        Instrument instrument;
        read_instrument(stream, instrument);
        EXPECT_EQ(instrument.revision, i + 1) << revision.magic;
        EXPECT_EQ(std::ftell(stream), static_cast<long>(longest_file(revision.layout)))
            << revision.magic;
        std::fclose(stream);
        most = std::max(most, file.size());
    }
    EXPECT_EQ(most, kSourceCapacity);
}

// A count of 255 fills every row of each table, and the last rows land where
// the column layout puts them.
TEST(InstrumentReaderTest, FullTablesFillAllRows) {
    LaterRevisionFile file;
    for (int i = 0; i < kTableRows; ++i) {
        const auto b = static_cast<unsigned char>(i);
        // Left and right differ in each row and the values change from row to row, so swapped
        // columns or a shift by one row would show. The last row, 254, holds 0xFE and 0x01.
        file.wave.push_back({b, static_cast<unsigned char>(~b)});
        file.pulse.push_back({static_cast<unsigned char>(b ^ 0x55), b});
        file.filter.push_back({b, static_cast<unsigned char>(b ^ 0xAA)});
    }
    const Instrument got = instrument_from(layout(file));
    ASSERT_EQ(got.wave_length, kTableRows);
    ASSERT_EQ(got.filter_rows, kTableRows);
    for (int i = 0; i < kTableRows; ++i) {
        EXPECT_EQ(got.wave[i].right, file.wave[i].right) << i;
        EXPECT_EQ(got.pulse[i].left, file.pulse[i].left) << i;
        EXPECT_EQ(got.filter[i].right, file.filter[i].right) << i;
    }

    // Revision 1 stores pairs, so row i takes bytes 2i and 2i + 1, here the values 2i + 1 and 2i +
    // 2. The longest block, 255 bytes, ends on the left byte of row 127, and the right byte has
    // nothing to fill it.
    Bytes block;
    for (int i = 0; i < kTableRows; ++i) block += static_cast<char>(i + 1);
    const Instrument v1 = instrument_from(revision_1_file(1, 2, 3, block));
    EXPECT_EQ(v1.wave[126].right, 254);
    EXPECT_EQ(v1.wave[127].left, 255);
    EXPECT_EQ(v1.wave[127].right, 0);
}

TEST(InstrumentReaderTest, WaveCountZeroLeavesEveryWaveRowZero) {
    LaterRevisionFile file;
    // With no wave rows the pulse count follows the wave count directly. A pulse byte of 0x80
    // shows that the reader found the next table in the right place.
    file.pulse = {{0x88, 0x00}};
    const Instrument got = instrument_from(layout(file));
    ASSERT_TRUE(got.recognised);
    EXPECT_TRUE(rows_equal(got.wave, Instrument{}.wave));
    EXPECT_EQ(got.pulse_byte, 0x80);
}

TEST(InstrumentReaderTest, RevisionOneReadsInterleavedBlockAndClearsPulseBitZero) {
    // The source byte 0x41 becomes pulse byte 0x40 and must not turn up as a third parameter. Here
    // wave_length counts bytes, not rows: 3 means row 0 and the left half of row 1.
    const Instrument got =
        instrument_from(revision_1_file(0x0A, 0x0B, 0x41, Bytes("\x81\xDF\x41", 3)));
    ASSERT_TRUE(got.recognised);
    EXPECT_EQ(got.params[0], 0x0A);
    EXPECT_EQ(got.params[1], 0x0B);
    EXPECT_EQ(got.params[2], 0);
    EXPECT_EQ(got.pulse_byte, 0x40);
    EXPECT_EQ(got.wave_length, 3);
    EXPECT_EQ(0, std::memcmp(got.name, "test instrument!", 16));
    EXPECT_EQ(got.wave[0].left, 0x81);
    EXPECT_EQ(got.wave[0].right, 0xDF);
    EXPECT_EQ(got.wave[1].left, 0x41);
    EXPECT_EQ(got.wave[1].right, 0);  // the odd length stops before this byte
    EXPECT_EQ(got.pulse_rows, 0);
}

// Bytes past the end read as zero: the counts and rows they were meant to
// fill become zero, and the file still counts as recognised.
TEST(InstrumentReaderTest, CutShortFileReadsAsZeroPadded) {
    LaterRevisionFile file;
    file.wave = {{0x41, 0xA0}, {0x41, 0xA1}, {0x41, 0xA2}, kEndRow};
    file.pulse = {{0x88, 0x00}};
    const Bytes whole = layout(file);
    // Magic, parameters, name, wave count, the left column of 4, then 2 of the 4 right bytes: 36
    // bytes. The count of 4 stands, but rows 2 and 3 get a zero on the right, and the pulse table
    // is gone altogether.
    const Bytes cut = whole.substr(0, 4 + 9 + 16 + 1 + 4 + 2);  // two right bytes survive

    const Instrument got = instrument_from(cut);
    ASSERT_TRUE(got.recognised);
    EXPECT_EQ(got.wave_length, 4);
    EXPECT_EQ(got.wave[1].right, 0xA1);
    EXPECT_EQ(got.wave[2].left, 0x41);
    EXPECT_EQ(got.wave[2].right, 0);
    EXPECT_EQ(got.wave[3].right, 0);
    EXPECT_EQ(got.pulse_rows, 0);
    EXPECT_EQ(got.pulse_byte, 0);

    // The header takes 28 bytes, so 29 leave one byte of the block, the left half of row 0.
    const Instrument v1 =
        instrument_from(revision_1_file(1, 2, 3, Bytes("\x81\xDF\x41\xA0", 4)).substr(0, 29));
    ASSERT_TRUE(v1.recognised);
    EXPECT_EQ(v1.wave[0].left, 0x81);
    EXPECT_EQ(v1.wave[0].right, 0);
}

TEST(InstrumentReaderTest, UnknownOrShortMagicIsNotRecognised) {
    std::vector<Bytes> files = unknown_magics();
    ASSERT_FALSE(files.empty());
    for (const Revision& revision : kRevisions) {
        const Bytes magic = revision.magic;
        files.push_back(magic.substr(0, kMagicLength - 1));
        files.push_back(magic.substr(0, kMagicLength - 1) + Bytes(1, '\0'));
    }
    files.push_back(Bytes());
    for (const Bytes& file : files) {
        EXPECT_FALSE(instrument_from(file + Bytes(40, '\x01')).recognised) << file;
    }
}

// Nothing is read past the magic of an unknown file, nor past the filter table.
TEST(InstrumentReaderTest, StopsReadingWhereTheLayoutEnds) {
    struct Case {
        Bytes file;
        long stop;
    };
    LaterRevisionFile later;
    later.wave = {{0x41, 0xA0}, kEndRow};
    later.pulse = {{0x88, 0x00}};
    later.filter = {{1, 2}, {3, 4}, {5, 6}};
    const Case cases[] = {{Bytes("NOPE"), 4},
                          {layout(later), static_cast<long>(layout(later).size())},
                          {revision_1_file(1, 2, 3, Bytes(5, '\x90')), 28 + 5}};
    for (const Case& c : cases) {
        std::FILE* stream = std::tmpfile();
        // The trailing bytes make reading too far visible: without them the file would end there
        // and the position could not move on.
        const Bytes bytes = c.file + Bytes(64, '\x77');
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::rewind(stream);
        Instrument instrument;
        read_instrument(stream, instrument);
        // ftell gives the position of the next unread byte, so what stdio has buffered ahead does
        // not count.
        EXPECT_EQ(std::ftell(stream), c.stop);
        std::fclose(stream);
    }
}

#ifdef __GLIBC__

// A source whose reads fail with EIO once `good` bytes have been served, as a
// failing disk or a dropped network share does part way through a file.
struct FailingSource {
    Bytes bytes;
    size_t good;
    // Bytes served so far, kept here because stdio may call the read function several times for
    // one file.
    size_t offset;
};

ssize_t read_failing_source(void* cookie, char* buffer, size_t size) {
    auto& source = *static_cast<FailingSource*>(cookie);
    if (source.offset >= source.good) {
        errno = EIO;
        return -1;
    }
    // Serving a short count up to the limit puts the failure exactly there: with good at 3, the
    // first call delivers 3 bytes and the next one fails.
    const size_t count = std::min(size, source.good - source.offset);
    std::memcpy(buffer, source.bytes.data() + source.offset, count);
    source.offset += count;
    return static_cast<ssize_t>(count);
}

SourceRead read_failing(const Bytes& bytes, size_t good) {
    FailingSource source{bytes, good, 0};
    // The callbacks left null mean no writing, no seeking and no action on close. The source stays
    // a local of this function and must outlive the stream, which is closed before the return.
    cookie_io_functions_t functions = {};
    functions.read = read_failing_source;
    std::FILE* stream = fopencookie(&source, "rb", functions);
    Instrument instrument;
    const SourceRead outcome = read_source(stream, instrument);
    std::fclose(stream);
    return outcome;
}

// A read error anywhere is reported as such, never taken for the end of a
// short file: read as zeros after the wave table, the pulse byte would be
// wrong and the conversion would pass.
TEST(InstrumentReaderTest, ReadErrorIsReportedWhereverItHappens) {
    LaterRevisionFile file;
    file.wave = {{0x41, 0xA0}, kEndRow};
    file.pulse = {{0x88, 0x00}};
    const Bytes later = layout(file);
    const Bytes first = revision_1_file(1, 2, 0x41, Bytes("\x81\xDF\xFF\x00", 4));
    const size_t later_after_wave = 4 + 9 + 16 + 1 + 2 * 2;
    struct Case {
        const Bytes& bytes;
        size_t good;
    };
    // The limits fall within the magic, right after it, before the pulse count, and on the last
    // byte, which is the filter count of 0. Zero padding would give the correct value there, and
    // the error must be reported all the same. For revision 1 they fall before the pulse source
    // byte, before the block and on its last byte.
    const Case cases[] = {{later, 0},
                          {later, 3},
                          {later, 4},
                          {later, later_after_wave},
                          {later, later.size() - 1},
                          {first, 6},
                          {first, 28},
                          {first, first.size() - 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(read_failing(c.bytes, c.good), SourceRead::ReadError) << c.good;
    }
    // Any request beyond the last byte would fail here as well, so these outcomes also show that
    // the reader asks for nothing past the layout's end, or past an unknown magic. With 2 bytes of
    // NOPE the magic is still undecided, so the error wins over NotRecognised.
    EXPECT_EQ(read_failing(later, later.size()), SourceRead::Recognised);
    EXPECT_EQ(read_failing(first, first.size()), SourceRead::Recognised);
    EXPECT_EQ(read_failing(Bytes("NOPE"), 4), SourceRead::NotRecognised);
    EXPECT_EQ(read_failing(Bytes("NOPE"), 2), SourceRead::ReadError);
}

#endif

// The end of a short file is no error: it still reads as padded with zeros.
TEST(InstrumentReaderTest, ShortFileIsNoReadError) {
    LaterRevisionFile file;
    file.wave = {{0x41, 0xA0}, kEndRow};
    const Bytes whole = layout(file);
    // The sizes end inside the magic, right after it, inside the name, just before the filter
    // count and at the full length. Once the four magic bytes are there, the rest may be missing.
    for (size_t size : {size_t{2}, size_t{4}, size_t{20}, whole.size() - 1, whole.size()}) {
        std::FILE* stream = std::tmpfile();
        std::fwrite(whole.data(), 1, size, stream);
        std::rewind(stream);
        Instrument instrument;
        EXPECT_EQ(read_source(stream, instrument),
                  size < 4 ? SourceRead::NotRecognised : SourceRead::Recognised)
            << size;
        std::fclose(stream);
    }
}

}  // namespace
