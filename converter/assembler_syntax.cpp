#include "converter/assembler_syntax.h"

#include <string.h>

// Each of these has been proven by assembling the output with the assembler
// itself, except KickAssembler, which takes the same .byte lines as ca65.
const AssemblerSyntax kAssemblerSyntaxes[] = {
    {"dasm", ByteDirective::DcB, "dasm", "include"},
    {"acme", ByteDirective::BangByte, "ACME", "!source"},
    {"ca65", ByteDirective::DotByte, "ca65 (cc65)", ".include"},
    {"64tass", ByteDirective::DotByte, "64tass", ".include"},
    {"xa", ByteDirective::DotByte, "xa (xa65)", "#include"},
    {"kickass", ByteDirective::DotByte, "KickAssembler", "#import"},
};
const int kAssemblerSyntaxCount = sizeof kAssemblerSyntaxes / sizeof kAssemblerSyntaxes[0];

bool find_assembler_syntax(const char* name, ByteDirective& directive) {
    for (const AssemblerSyntax& syntax : kAssemblerSyntaxes) {
        if (strcmp(name, syntax.name) == 0) {
            directive = syntax.directive;
            return true;
        }
    }
    return false;
}

void write_syntax_names(FILE* stream) {
    for (int i = 0; i < kAssemblerSyntaxCount; ++i) {
        if (i > 0) {
            fputs(i + 1 == kAssemblerSyntaxCount ? " or " : ", ", stream);
        }
        fputs(kAssemblerSyntaxes[i].name, stream);
    }
}
