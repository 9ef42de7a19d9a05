// The output forms, by the names that the JavaScript API and the page take,
// with the command's option letter, their words and their file extension.
#ifndef KELPWYN_CONVERTER_OUTPUT_FORM_H
#define KELPWYN_CONVERTER_OUTPUT_FORM_H

#include "converter/conversion_options.h"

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
    bool text;  // written in text mode, with the platform's line ends
};

// Every form, the default (assembler source) first: the one list of them,
// which the command's options, the JavaScript API, the page and the
// documents follow. When a command line names several, the latest row of
// them wins (binary over the hex list).
extern const OutputFormInfo kOutputForms[];
extern const int kOutputFormCount;

// The row of a form.
const OutputFormInfo& output_form_info(OutputForm form);

#endif
