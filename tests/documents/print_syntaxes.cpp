// Prints the converter's table of assembler syntaxes for the documents'
// check, one line a syntax, its fields split by tabs: the name, what the
// writer starts each line with, the assembler's own name and its include
// directive. The line start is what the real writer writes, not a copy.
#include <stdio.h>
#include <string.h>

#include "converter/assembler_syntax.h"
#include "converter/output_writer.h"

namespace {

// The writer's line before its first value's "$00".
bool line_start(ByteDirective directive, char* text, size_t size) {
    FILE* stream = tmpfile();
    if (stream == nullptr) return false;
    OutputWriter writer = make_output_writer(stream, OutputForm::AssemblerSource, directive);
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

}  // namespace

int main() {
    for (int i = 0; i < kAssemblerSyntaxCount; ++i) {
        const AssemblerSyntax& syntax = kAssemblerSyntaxes[i];
        char start[64];
        if (!line_start(syntax.directive, start, sizeof start)) return 1;
        printf("%s\t%s\t%s\t%s\n", syntax.name, start, syntax.assembler, syntax.include);
    }
    return 0;
}
