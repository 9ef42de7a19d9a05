// The assemblers that the assembler form can be written for, by the names
// that --syntax takes.
#ifndef KELPWYN_CONVERTER_ASSEMBLER_SYNTAX_H
#define KELPWYN_CONVERTER_ASSEMBLER_SYNTAX_H

#include "converter/output_writer.h"

struct AssemblerSyntax {
    const char* name;
    ByteDirective directive;
};

// Every known name, the default (dasm) first. A new name needs its line here
// and in the run sequence's message for an unknown one.
extern const AssemblerSyntax kAssemblerSyntaxes[];
extern const int kAssemblerSyntaxCount;

// Sets directive to the named assembler's and returns true, or returns false
// for a name that is not in the table (names are matched exactly).
bool find_assembler_syntax(const char* name, ByteDirective& directive);

#endif
