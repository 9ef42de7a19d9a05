// The JavaScript API's way into the converter (wasm/api.js): each call is
// one convert_source over memory streams, the same entry that the command's
// run sequence uses, so that the API gives exactly the command's status,
// message and destination bytes.
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

#include "converter/assembler_syntax.h"
#include "converter/conversion.h"
#include "converter/effect_encoder.h"
#include "converter/instrument_reader.h"
#include "converter/left_out.h"
#include "converter/messages.h"
#include "converter/output_form.h"
#include "converter/output_writer.h"

namespace {

// The reader reads at most kSourceCapacity bytes (instrument_reader.h): the
// rest of a longer file cannot change the result.
unsigned char g_source[kSourceCapacity];

// Whether each ConversionStatus stopped an effect that was under way (then
// it is also the stop's reason).
const bool kStopsEffect[] = {false, false, false, false, true, true, true};
static_assert(sizeof kStopsEffect / sizeof kStopsEffect[0] == kConversionStatusCount,
              "one entry for each ConversionStatus");

// The options of a call, as api.js writes them before kelpwyn_convert: one
// 32-bit field for each name of kOptionNames, in that order.
struct ApiOptions {
    int form;    // an index into kOutputForms
    int syntax;  // an index into kAssemblerSyntaxes
};
const char* const kOptionNames[] = {"form", "syntax"};
static_assert(sizeof(ApiOptions) == sizeof kOptionNames / sizeof kOptionNames[0] * sizeof(int),
              "one name for each field of ApiOptions");
ApiOptions g_options = {0, 0};

// The converter's record for the call's options.
ConversionOptions conversion_options(const ApiOptions& api) {
    ConversionOptions options;
    options.form = kOutputForms[api.form >= 0 && api.form < kOutputFormCount ? api.form : 0].form;
    if (api.syntax >= 0 && api.syntax < kAssemblerSyntaxCount) {
        options.directive = kAssemblerSyntaxes[api.syntax].directive;
    }
    return options;
}

// A memory stream's buffer, which open_memstream allocates and the close
// leaves in place; the next call frees it.
struct MemoryFile {
    char* bytes;
    size_t size;
    bool created;
};

MemoryFile g_output = {nullptr, 0, false};
MemoryFile g_effect = {nullptr, 0, false};
ConversionOutcome g_outcome = {ConversionStatus::Converted, false, -1, -1};
Instrument g_instrument;

// What the last call's instrument holds that its effect cannot carry, as
// 32-bit fields in the order that api.js reads them.
struct ApiLeftOut {
    int pulse_rows;
    int filter_rows;
    int end_row;
    int end_value;
    int rows_after_end;
    int parameters;  // bit N for parameter N
};
ApiLeftOut g_left_out;

void reset(MemoryFile& file) {
    free(file.bytes);
    file = MemoryFile{nullptr, 0, false};
}

FILE* create_memory_file(const void* context, bool /*binary: no line ends to translate*/) {
    auto& file = *static_cast<MemoryFile*>(const_cast<void*>(context));
    FILE* stream = open_memstream(&file.bytes, &file.size);
    file.created = stream != nullptr;
    return stream;
}

// A form's row by the number that kelpwyn_convert takes; null for none.
const OutputFormInfo* form_row(int index) {
    return index >= 0 && index < kOutputFormCount ? &kOutputForms[index] : nullptr;
}

}  // namespace

extern "C" {

// Where the source's first bytes go, and at most how many.
unsigned char* kelpwyn_source_buffer() {
    return g_source;
}
size_t kelpwyn_source_capacity() {
    return kSourceCapacity;
}

// The names that --syntax takes, so that the JavaScript side checks its
// syntax option against the command's own list.
int kelpwyn_syntax_count() {
    return kAssemblerSyntaxCount;
}
const char* kelpwyn_syntax_name(int index) {
    return index >= 0 && index < kAssemblerSyntaxCount ? kAssemblerSyntaxes[index].name : nullptr;
}

// The forms' rows, by the number that kelpwyn_convert takes: the name, the
// command's option letter (0 for the default), the words, the extension and
// whether the form is text, so that the page names and files each form as
// the converter's table does.
int kelpwyn_form_count() {
    return kOutputFormCount;
}
const char* kelpwyn_form_name(int index) {
    return form_row(index) == nullptr ? nullptr : form_row(index)->name;
}
int kelpwyn_form_option(int index) {
    return form_row(index) == nullptr ? 0 : form_row(index)->option;
}
const char* kelpwyn_form_words(int index) {
    return form_row(index) == nullptr ? nullptr : form_row(index)->words;
}
const char* kelpwyn_form_extension(int index) {
    return form_row(index) == nullptr ? nullptr : form_row(index)->extension;
}
int kelpwyn_form_is_text(int index) {
    return form_row(index) != nullptr && form_row(index)->text;
}

// The outcomes' names, by ConversionStatus, and which of them stop an
// effect under way.
int kelpwyn_outcome_count() {
    return static_cast<int>(kConversionStatusCount);
}
const char* kelpwyn_outcome_name(int status) {
    return status >= 0 && status < kelpwyn_outcome_count()
               ? outcome_name(static_cast<ConversionStatus>(status))
               : nullptr;
}
int kelpwyn_outcome_stops_effect(int status) {
    return status >= 0 && status < kelpwyn_outcome_count() && kStopsEffect[status];
}

// The options' record that the next kelpwyn_convert reads, and its fields'
// names in order.
ApiOptions* kelpwyn_options() {
    return &g_options;
}
int kelpwyn_option_count() {
    return static_cast<int>(sizeof kOptionNames / sizeof kOptionNames[0]);
}
const char* kelpwyn_option_name(int index) {
    return index >= 0 && index < kelpwyn_option_count() ? kOptionNames[index] : nullptr;
}

// size: how many bytes of the buffer hold the source; the options are
// kelpwyn_options()'s. Returns the exit status that the command would
// return.
int kelpwyn_convert(size_t size) {
    reset(g_output);
    reset(g_effect);
    g_instrument = Instrument{};

    FILE* source = fmemopen(g_source, size < kSourceCapacity ? size : kSourceCapacity, "rb");
    if (source == nullptr) {
        g_outcome = ConversionOutcome{ConversionStatus::SourceUnreadable, false, -1, -1};
        return 1;
    }
    g_outcome =
        convert_source(source, g_instrument, DestinationMaker{create_memory_file, &g_output},
                       conversion_options(g_options));
    // The effect's own bytes, for a view of it, whatever the form.
    if (g_outcome.destination_created) {
        FILE* effect = create_memory_file(&g_effect, true);
        if (effect != nullptr) {
            ConversionOptions binary;
            binary.form = OutputForm::Binary;
            OutputWriter writer = make_output_writer(effect, binary);
            encode_effect(g_instrument, writer);
            finish_output(writer);
            fclose(effect);
        }
    }
    return g_outcome.status == ConversionStatus::Converted ? 0 : 1;
}

// The command's message for a ConversionStatus, for a host that reads its
// files itself: one it cannot read gets the command's own words.
const char* kelpwyn_status_message(int status) {
    return conversion_message(status >= 0 && status < kelpwyn_outcome_count()
                                  ? static_cast<ConversionStatus>(status)
                                  : ConversionStatus::SourceUnreadable);
}
int kelpwyn_max_effect_bytes() {
    return kMaxEffectBytes;
}

// What the last call gave.
int kelpwyn_status_code() {
    return static_cast<int>(g_outcome.status);
}
// The last call's instrument's losses; null when it was no instrument (or
// could not be read).
const ApiLeftOut* kelpwyn_left_out() {
    if (!g_instrument.recognised) return nullptr;
    const LeftOut left_out = find_left_out(g_instrument);
    g_left_out = ApiLeftOut{left_out.pulse_rows,     left_out.filter_rows,
                            left_out.end_row,        static_cast<int>(left_out.end_value),
                            left_out.rows_after_end, static_cast<int>(left_out.parameters)};
    return &g_left_out;
}
int kelpwyn_refused_row() {
    return g_outcome.refused_row;
}
// The first row that does not fit within the limit (effect_encoder.h), or -1.
int kelpwyn_limit_row() {
    return g_outcome.limit_row;
}
// The refused row's two bytes; 0 when no row was refused.
unsigned kelpwyn_refused_waveform() {
    return g_outcome.refused_row < 0 ? 0 : g_instrument.wave[g_outcome.refused_row].left;
}
unsigned kelpwyn_refused_note() {
    return g_outcome.refused_row < 0 ? 0 : g_instrument.wave[g_outcome.refused_row].right;
}
// The destination's bytes and the effect's, null where no destination was
// created.
const unsigned char* kelpwyn_output() {
    return g_output.created ? reinterpret_cast<const unsigned char*>(g_output.bytes) : nullptr;
}
size_t kelpwyn_output_size() {
    return g_output.size;
}
const unsigned char* kelpwyn_effect() {
    return g_effect.created ? reinterpret_cast<const unsigned char*>(g_effect.bytes) : nullptr;
}
size_t kelpwyn_effect_size() {
    return g_effect.size;
}
}
