// In-memory cost of the conversion steps for the ~250-row example: reading
// the instrument, encoding and rendering it in each output form, and both.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "converter/effect_encoder.h"
#include "converter/instrument.h"
#include "converter/instrument_reader.h"
#include "converter/output_writer.h"

namespace {

// The longest rendering: 513 values of ",0xff" and their line breaks.
constexpr std::size_t kOutputCapacity = 4096;

// The file is read once, on the first call, into a function-local static, and later calls return
// the same bytes. A file that cannot be opened gives an empty vector, which BM_ReadInstrument
// tests for.
const std::vector<unsigned char>& example_file() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> out;
        if (std::FILE* stream = std::fopen(KELPWYN_BENCH_EXAMPLE, "rb")) {
            // An int keeps EOF apart from the byte 0xFF, which a wave table uses as its end
            // marker.
            int c;
            while ((c = std::fgetc(stream)) != EOF) out.push_back(static_cast<unsigned char>(c));
            std::fclose(stream);
        }
        return out;
    }();
    return bytes;
}

Instrument read_example() {
    // fmemopen takes a non-const pointer, so each call works on its own copy; a timed loop that
    // calls this pays for the copy, the open and the close too.
    std::vector<unsigned char> bytes = example_file();
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    Instrument instrument;
    read_instrument(stream, instrument);
    std::fclose(stream);
    return instrument;
}

EncodeResult encode_into(const Instrument& instrument, OutputForm form, char* buffer) {
    std::FILE* stream = fmemopen(buffer, kOutputCapacity, form == OutputForm::Binary ? "wb" : "w");
    OutputWriter writer = make_output_writer(stream, {form});
    const EncodeResult result = encode_effect(instrument, writer);
    // The stream may still hold output in its own buffer, so closing it is what completes the
    // rendering in buffer.
    std::fclose(stream);
    return result;
}

void BM_ReadInstrument(benchmark::State& state) {
    // This call also loads the file before timing starts. After SkipWithError the loop below runs
    // no iterations.
    if (example_file().empty()) state.SkipWithError("example instrument not found");
    for (auto _ : state) {
        Instrument instrument = read_example();
        benchmark::DoNotOptimize(instrument);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * example_file().size()));
}
BENCHMARK(BM_ReadInstrument);

void BM_EncodeAndRender(benchmark::State& state, OutputForm form) {
    // Read once outside the loop, so that only encoding and rendering are timed.
    const Instrument instrument = read_example();
    static char buffer[kOutputCapacity];
    if (encode_into(instrument, form, buffer) != EncodeResult::Ok) {
        state.SkipWithError("example does not convert");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(encode_into(instrument, form, buffer));
        // Makes the compiler treat the bytes in buffer as read, so it cannot drop the writes.
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_EncodeAndRender, assembler, OutputForm::AssemblerSource);
BENCHMARK_CAPTURE(BM_EncodeAndRender, hex_list, OutputForm::HexList);
BENCHMARK_CAPTURE(BM_EncodeAndRender, binary, OutputForm::Binary);

// What one run does between opening the source and closing the destination.
void BM_ReadEncodeAndRender(benchmark::State& state, OutputForm form) {
    static char buffer[kOutputCapacity];
    for (auto _ : state) {
        // Reading inside the loop adds its cost to what BM_EncodeAndRender measures.
        const Instrument instrument = read_example();
        benchmark::DoNotOptimize(encode_into(instrument, form, buffer));
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_ReadEncodeAndRender, assembler, OutputForm::AssemblerSource);
BENCHMARK_CAPTURE(BM_ReadEncodeAndRender, hex_list, OutputForm::HexList);
BENCHMARK_CAPTURE(BM_ReadEncodeAndRender, binary, OutputForm::Binary);

}  // namespace

BENCHMARK_MAIN();
