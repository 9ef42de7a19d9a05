// The output forms, by the names that the JavaScript API and the page take,
// with the command's option letter, their words, their file extension, their
// precedence and the layout of their text, which the writer follows.
#ifndef KELPWYN_CONVERTER_OUTPUT_FORM_H
#define KELPWYN_CONVERTER_OUTPUT_FORM_H

#include "converter/conversion_options.h"

// Where a text form breaks its lines.
enum class LineBreak {
    AfterLastValue,   // the line end right after a line's last value
    BeforeNextValue,  // the line end after the separator before the next line's first value
};

// How a text form writes its values: each value as two hex digits after
// `prefix`; a line's first value after `line_start`, the others after
// `separator`; a line end (the platform's) every `values_per_line` values,
// where `line_break` says; `closing` after the last value.
struct TextLayout {
    const char* line_start;  // nullptr: the assembler syntax's directive line
    const char* separator;
    const char* prefix;
    int values_per_line;
    LineBreak line_break;
    bool upper_digits;
    const char* closing;
};

struct OutputFormInfo {
    const char* name;  // as the API and the page take it
    // For the page and the documents, which are made from this table: what
    // they call the form, whose form it is and how one of its values looks
    // where the page's choice says so ("" where it does not), and the
    // extension of its file, without the dot.
    const char* words;
    const char* origin;
    const char* sample;
    const char* extension;
    OutputForm form;
    // The command's option, as its second character in either case ('c' for
    // -c and /C); '\0' for the default, which no option names.
    char option;
    // Of several forms that one command line names, the highest wins.
    int precedence;
    bool text;          // written in text mode, with the platform's line ends
    TextLayout layout;  // for a text form
};

// Every form, the default (assembler source) first, in OutputForm's order:
// the one list of them, which the command's options, the writer, the
// JavaScript API, the page and the documents follow.
inline constexpr OutputFormInfo kOutputForms[] = {
    {"assembler",
     "assembler source",
     "",
     "",
     "s",
     OutputForm::AssemblerSource,
     '\0',
     0,
     true,
     {nullptr, ",", "$", 16, LineBreak::AfterLastValue, true, ""}},
    {"hexlist",
     "hex list",
     "Hollowquench",
     "0x..",
     "h",
     OutputForm::HexList,
     'c',
     1,
     true,
     {"", ",", "0x", 16, LineBreak::BeforeNextValue, false, ""}},
    {"binary", "binary", "", "", "bin", OutputForm::Binary, 'b', 2, false, {}},
};
constexpr int kOutputFormCount = sizeof kOutputForms / sizeof kOutputForms[0];

constexpr bool rows_follow_the_enumeration() {
    for (int i = 0; i < kOutputFormCount; ++i) {
        if (static_cast<int>(kOutputForms[i].form) != i) {
            return false;
        }
    }
    return kOutputFormCount == static_cast<int>(OutputForm::Count);
}
static_assert(rows_follow_the_enumeration(), "one row for each OutputForm, in its order");

// The row of a form.
inline const OutputFormInfo& output_form_info(OutputForm form) {
    return kOutputForms[static_cast<int>(form)];
}

#endif
