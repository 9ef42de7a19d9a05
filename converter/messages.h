// Every text that the command prints, worded here and only here: the usage
// text, the message of each conversion outcome and the one for an unknown
// --syntax name. The documents, the end-to-end table and the JavaScript
// API's facts are made from these; tests/messages_test.cpp holds the exact
// words on purpose.
#ifndef KELPWYN_CONVERTER_MESSAGES_H
#define KELPWYN_CONVERTER_MESSAGES_H

#include <stdio.h>

#include "converter/conversion.h"

// What a run with fewer than two paths prints.
extern const char kUsageText[];

// The command's message for the status, with its line end; "" for
// Converted.
const char* conversion_message(ConversionStatus status);

// The outcome's name, as the JavaScript API's results and the end-to-end
// table give it: "converted", "unreadable", "not-instrument", ...
const char* outcome_name(ConversionStatus status);

// Writes "ERROR: --syntax=NAME takes a, b or c\n" with every name that
// --syntax takes; it shows the option's form too, for one given as two
// words.
void write_unknown_syntax_message(FILE* stream);

#endif
