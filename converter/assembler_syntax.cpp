#include "converter/assembler_syntax.h"

#include <string.h>

// Each of these has been proven by assembling the output with the assembler
// itself, except KickAssembler, which takes the same .byte lines as ca65.
const AssemblerSyntax kAssemblerSyntaxes[] = {
    {"dasm", ByteDirective::DcB},     {"acme", ByteDirective::BangByte},
    {"ca65", ByteDirective::DotByte}, {"64tass", ByteDirective::DotByte},
    {"xa", ByteDirective::DotByte},   {"kickass", ByteDirective::DotByte},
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
