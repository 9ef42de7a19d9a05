// Fuzz target: the fuzzer's bytes are a whole instrument file. It is read,
// encoded and rendered in every form of the converter's table, and the results are checked for
// what a correct conversion keeps, not only for the absence of a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "converter/effect_encoder.h"
#include "converter/instrument.h"
#include "converter/instrument_reader.h"
#include "converter/output_form.h"
#include "converter/output_writer.h"
#include "fuzz/fuzz_check.h"

namespace {

// A walk that meets no end row emits at most the header and two bytes a row.
constexpr std::size_t kLongestStream = 3 + 2 * kTableRows;

Instrument read_from_memory(const std::uint8_t* data, std::size_t size) {
    Instrument instrument;
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    FUZZ_CHECK(stream != nullptr);
    read_instrument(stream, instrument);
    std::fclose(stream);
    return instrument;
}

// Every field up to and including `recognised`; the tail padding is left out.
bool same_record(const Instrument& a, const Instrument& b) {
    return std::memcmp(&a, &b, offsetof(Instrument, recognised) + sizeof a.recognised) == 0;
}

struct Rendering {
    EncodeResult result;
    char* text;
    std::size_t size;
};

Rendering render(const Instrument& instrument, OutputForm form) {
    Rendering rendering{EncodeResult::Ok, nullptr, 0};
    std::FILE* stream = open_memstream(&rendering.text, &rendering.size);
    FUZZ_CHECK(stream != nullptr);
    OutputWriter writer = make_output_writer(stream, {form});
    rendering.result = encode_effect(instrument, writer);
    if (rendering.result == EncodeResult::Ok) finish_output(writer);
    std::fclose(stream);
    return rendering;
}

int hex_digit(char c, bool upper) {
    if (c >= '0' && c <= '9') return c - '0';
    const char a = upper ? 'A' : 'a';
    if (c >= a && c <= a + 5) return c - a + 10;
    return -1;
}

// Reads two hex digits of the given case at `pos`.
bool take_value(const char* text, std::size_t size, std::size_t& pos, bool upper,
                unsigned char& value) {
    if (pos + 2 > size) return false;
    const int high = hex_digit(text[pos], upper);
    const int low = hex_digit(text[pos + 1], upper);
    if (high < 0 || low < 0) return false;
    value = static_cast<unsigned char>(high * 16 + low);
    pos += 2;
    return true;
}

// Values on a full line of either text form, written here apart from the
// forms' table, so that the parsers check the writer's layout.
constexpr int kValuesPerLine = 16;

bool take(const char* text, std::size_t size, std::size_t& pos, const char* expected) {
    const std::size_t length = std::strlen(expected);
    if (pos + length > size || std::memcmp(text + pos, expected, length) != 0) return false;
    pos += length;
    return true;
}

// Accepts only the exact assembler form: lines of "        dc.b " and up to
// 16 "$XX" values split by commas, every full line ending in a newline right
// after its 16th value, a shorter last line ending without one.
bool parse_assembler(const Rendering& r, unsigned char* values, std::size_t& count) {
    std::size_t pos = 0;
    count = 0;
    while (pos < r.size) {
        if (!take(r.text, r.size, pos, "        dc.b ")) return false;
        for (int on_line = 0; on_line < kValuesPerLine; ++on_line) {
            if (on_line > 0) {
                if (pos == r.size) return true;
                if (!take(r.text, r.size, pos, ",")) return false;
            }
            if (count == kLongestStream || !take(r.text, r.size, pos, "$") ||
                !take_value(r.text, r.size, pos, true, values[count])) {
                return false;
            }
            ++count;
        }
        if (!take(r.text, r.size, pos, "\n")) return false;
    }
    return true;
}

// Accepts only the exact hex list: "0xxx" values split by commas, with a
// newline after every 16th comma, and nothing after the last value.
bool parse_hex_list(const Rendering& r, unsigned char* values, std::size_t& count) {
    std::size_t pos = 0;
    count = 0;
    while (pos < r.size) {
        if (count > 0) {
            if (!take(r.text, r.size, pos, ",")) return false;
            if (count % kValuesPerLine == 0 && !take(r.text, r.size, pos, "\n")) return false;
        }
        if (count == kLongestStream || !take(r.text, r.size, pos, "0x") ||
            !take_value(r.text, r.size, pos, false, values[count])) {
            return false;
        }
        ++count;
    }
    return true;
}

// The binary form's bytes are the values themselves.
bool parse_binary(const Rendering& binary, unsigned char* values, std::size_t& count) {
    if (binary.size > kLongestStream) return false;
    std::memcpy(values, binary.text, binary.size);
    count = binary.size;
    return true;
}

// How each form's output is read back into its values, by OutputForm.
using FormParser = bool (*)(const Rendering&, unsigned char*, std::size_t&);
const FormParser kFormParsers[] = {parse_assembler, parse_hex_list, parse_binary};
static_assert(sizeof kFormParsers / sizeof kFormParsers[0] ==
                  static_cast<unsigned>(OutputForm::Count),
              "a parser for each OutputForm");

void check_form_carries(const Rendering& text, const Rendering& binary, OutputForm form) {
    unsigned char values[kLongestStream];
    std::size_t count = 0;
    FUZZ_CHECK(kFormParsers[static_cast<int>(form)](text, values, count));
    FUZZ_CHECK(text.result == binary.result);
    FUZZ_CHECK(count == binary.size);
    FUZZ_CHECK(std::memcmp(values, binary.text, count) == 0);
}

// Walks the stream back against the wave table, row by row.
void check_stream(const Instrument& instrument, const Rendering& binary) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(binary.text);
    const std::size_t size = binary.size;
    FUZZ_CHECK(size >= 3 && size <= kLongestStream);
    FUZZ_CHECK(bytes[0] == swap_nibbles(instrument.pulse_byte));
    FUZZ_CHECK(bytes[1] == instrument.params[0]);
    FUZZ_CHECK(bytes[2] == instrument.params[1]);

    // The first row that ends the walk, by end row or by a failed check.
    int stop = 0;
    while (stop < kTableRows) {
        const TablePair row = instrument.wave[stop];
        if (row.left == 0xFF || row.right < 0x8C || row.left > 0x81) break;
        ++stop;
    }
    const bool ended = stop < kTableRows && instrument.wave[stop].left == 0xFF;
    switch (binary.result) {
        case EncodeResult::Ok:
            FUZZ_CHECK(ended && size <= static_cast<std::size_t>(kMaxEffectBytes));
            break;
        case EncodeResult::TooLong:
            FUZZ_CHECK(size > static_cast<std::size_t>(kMaxEffectBytes));
            FUZZ_CHECK(ended || stop == kTableRows);
            break;
        case EncodeResult::BadNote:
            FUZZ_CHECK(!ended && stop < kTableRows && instrument.wave[stop].right < 0x8C);
            break;
        case EncodeResult::BadWaveform:
            FUZZ_CHECK(!ended && stop < kTableRows && instrument.wave[stop].right >= 0x8C &&
                       instrument.wave[stop].left > 0x81);
            break;
    }

    // After the header: each converted row's note, then the waveform byte
    // when the row is the first or brings a waveform other than the last one
    // written (a left byte of 0 keeps the waveform in force), the end marker
    // last. Nothing of the row that stopped the walk, nor of any after it.
    std::size_t pos = 3;
    int last_waveform = -1;
    for (int row = 0; row < stop; ++row) {
        const int left = instrument.wave[row].left;
        FUZZ_CHECK(pos < size && bytes[pos] == instrument.wave[row].right);
        ++pos;
        if (row == 0 || (left != 0 && left != last_waveform)) {
            FUZZ_CHECK(pos < size && bytes[pos] == left);
            last_waveform = left;
            ++pos;
        }
    }
    if (ended) {
        FUZZ_CHECK(pos + 1 == size && bytes[pos] == 0);
    } else {
        FUZZ_CHECK(pos == size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Instrument instrument = read_from_memory(data, size);

    // A cut-short file reads as if padded with zeros.
    if (size < kSourceCapacity) {
        static std::uint8_t padded[kSourceCapacity];
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, data, size);
        FUZZ_CHECK(same_record(instrument, read_from_memory(padded, sizeof padded)));
    } else {
        // Nothing past the capacity is read.
        FUZZ_CHECK(same_record(instrument, read_from_memory(data, kSourceCapacity)));
    }
    if (!instrument.recognised) return 0;

    const Rendering binary = render(instrument, OutputForm::Binary);
    check_stream(instrument, binary);
    for (int row = 0; row < kOutputFormCount; ++row) {
        const Rendering rendering = render(instrument, kOutputForms[row].form);
        check_form_carries(rendering, binary, kOutputForms[row].form);
        std::free(rendering.text);
    }
    std::free(binary.text);
    return 0;
}
