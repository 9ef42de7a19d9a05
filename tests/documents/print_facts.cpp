// Prints the converter's tables for the documents' check, which makes every
// document's copy from them:
//   syntaxes  one line a syntax, its fields split by tabs: the name, what
//             the writer starts each line with, the assembler's own name and
//             its include directive (the line start is what the real writer
//             writes, not a copy)
//   messages  one line a message: the outcome's name, a tab and the words,
//             line ends written as \n; the unknown --syntax name's message
//             is "unknown-syntax"
//   usage     the usage text as the command prints it
//   revisions one line a revision, from revision 1: its magic, a tab, its
//             layout's name and a tab, the longest file that it reads
//   capacity  the most of a source that the reader reads, in bytes
//   forms INSTRUMENT SCRATCH
//             one line a form, its fields split by tabs: the name, the
//             option's letter (empty for the default), the words, whose
//             form it is, a value's look, the extension, "text" or
//             "binary", its precedence, its values a line (0 for binary),
//             and the instrument converted into it by the real
//             writer (escaped as the messages are; binary as its length)
#include <stdio.h>
#include <string.h>

#include "converter/assembler_syntax.h"
#include "converter/conversion.h"
#include "converter/instrument.h"
#include "converter/instrument_reader.h"
#include "converter/messages.h"
#include "converter/output_form.h"
#include "converter/output_writer.h"

namespace {

// The writer's line before its first value's "$00".
bool line_start(ByteDirective directive, char* text, size_t size) {
    FILE* stream = tmpfile();
    if (stream == nullptr) return false;
    OutputWriter writer = make_output_writer(stream, {OutputForm::AssemblerSource, directive});
    emit_byte(writer, 0);
    rewind(stream);
    const size_t length = fread(text, 1, size - 1, stream);
    fclose(stream);
    text[length] = '\0';
    char* value = strstr(text, "$00");
    if (value == nullptr) return false;
    *value = '\0';
    return true;
}

// text on one line, each line end as \n (and a backslash doubled).
void print_escaped(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') {
            fputs("\\n", stdout);
        } else if (*c == '\\') {
            fputs("\\\\", stdout);
        } else {
            putchar(*c);
        }
    }
}

int print_syntaxes() {
    for (int i = 0; i < kAssemblerSyntaxCount; ++i) {
        const AssemblerSyntax& syntax = kAssemblerSyntaxes[i];
        char start[64];
        if (!line_start(syntax.directive, start, sizeof start)) return 1;
        printf("%s\t%s\t%s\t%s\n", syntax.name, start, syntax.assembler, syntax.include);
    }
    return 0;
}

FILE* create_scratch(const void* path, bool binary) {
    return fopen(static_cast<const char*>(path), binary ? "wb" : "w");
}

// Each form's row, with the instrument converted into it through a scratch
// file, as the command converts it.
int print_forms(const char* instrument_path, const char* scratch_path) {
    for (int i = 0; i < kOutputFormCount; ++i) {
        const OutputFormInfo& form = kOutputForms[i];
        FILE* source = fopen(instrument_path, "rb");
        if (source == nullptr) return 1;
        ConversionOptions options;
        options.form = form.form;
        Instrument instrument;
        const DestinationMaker destination{create_scratch, scratch_path};
        if (convert_source(source, instrument, destination, options).status !=
            ConversionStatus::Converted) {
            return 1;
        }
        FILE* written = fopen(scratch_path, "rb");
        if (written == nullptr) return 1;
        char text[4096];
        const size_t length = fread(text, 1, sizeof text - 1, written);
        fclose(written);
        remove(scratch_path);
        text[length] = '\0';
        const char option[2] = {form.option, '\0'};
        printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%d\t%d\t", form.name, option, form.words, form.origin,
               form.sample, form.extension, form.text ? "text" : "binary", form.precedence,
               form.text ? form.layout.values_per_line : 0);
        if (form.text) {
            print_escaped(text);
        } else {
            printf("%zu", length);
        }
        putchar('\n');
    }
    return 0;
}

int print_revisions() {
    for (const Revision& revision : kRevisions) {
        const bool columns = revision.layout == Layout::Columns;
        printf("%s\t%s\t%zu\n", revision.magic, columns ? "columns" : "interleaved",
               longest_file(revision.layout));
    }
    return 0;
}

int print_messages() {
    for (unsigned i = 1; i < kConversionStatusCount; ++i) {
        const auto status = static_cast<ConversionStatus>(i);
        printf("%s\t", outcome_name(status));
        print_escaped(conversion_message(status));
        putchar('\n');
    }
    char unknown[512] = {};
    FILE* stream = tmpfile();
    if (stream == nullptr) return 1;
    write_unknown_syntax_message(stream);
    rewind(stream);
    const size_t length = fread(unknown, 1, sizeof unknown - 1, stream);
    fclose(stream);
    unknown[length] = '\0';
    fputs("unknown-syntax\t", stdout);
    print_escaped(unknown);
    putchar('\n');
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const table = argc == 2 ? argv[1] : "";
    if (strcmp(table, "syntaxes") == 0) return print_syntaxes();
    if (strcmp(table, "messages") == 0) return print_messages();
    if (strcmp(table, "usage") == 0) return fputs(kUsageText, stdout) < 0;
    if (strcmp(table, "revisions") == 0) return print_revisions();
    if (strcmp(table, "capacity") == 0) return printf("%zu\n", kSourceCapacity) < 0;
    if (argc == 4 && strcmp(argv[1], "forms") == 0) return print_forms(argv[2], argv[3]);
    fputs(
        "usage: kelpwyn_facts syntaxes|messages|usage|revisions|capacity|forms INSTRUMENT "
        "SCRATCH\n",
        stderr);
    return 2;
}
