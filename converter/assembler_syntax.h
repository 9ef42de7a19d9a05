// The assemblers that the assembler form can be written for, by the names
// that --syntax takes.
#ifndef KELPWYN_CONVERTER_ASSEMBLER_SYNTAX_H
#define KELPWYN_CONVERTER_ASSEMBLER_SYNTAX_H

#include <stdio.h>

#include "converter/output_writer.h"

struct AssemblerSyntax {
    const char* name;  // as --syntax takes it
    ByteDirective directive;
    // For the documents, which are made from this table: the assembler's own
    // name, and the directive with which a source includes another file.
    const char* assembler;
    const char* include;
};

// Every known name, the default (dasm) first: the one list of them, which
// the command's message, the JavaScript API and the documents follow.
extern const AssemblerSyntax kAssemblerSyntaxes[];
extern const int kAssemblerSyntaxCount;

// Sets directive to the named assembler's and returns true, or returns false
// for a name that is not in the table (names are matched exactly).
bool find_assembler_syntax(const char* name, ByteDirective& directive);

// Writes every name in the table's order as a list for people: "a, b or c".
void write_syntax_names(FILE* stream);

#endif
