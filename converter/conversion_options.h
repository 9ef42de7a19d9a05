// What one conversion is asked for, as one record: the command's options
// and the JavaScript API's arguments both become a ConversionOptions, which
// convert_source and the output writer take whole. A new option is a field
// here, with its parsing in the command and in the API.
#ifndef KELPWYN_CONVERTER_CONVERSION_OPTIONS_H
#define KELPWYN_CONVERTER_CONVERSION_OPTIONS_H

// The forms, in the order of their rows in kOutputForms (output_form.h).
enum class OutputForm {
    AssemblerSource,
    HexList,
    Binary,
    Count,  // not a form: how many there are
};

// The directive that opens each line of the assembler form: dc.b (the
// default), !byte or .byte. The text forms' layout is the same for all.
enum class ByteDirective {
    DcB,
    BangByte,
    DotByte,
    Count,  // not a directive: how many there are
};

struct ConversionOptions {
    OutputForm form = OutputForm::AssemblerSource;
    ByteDirective directive = ByteDirective::DcB;  // used by the assembler form only
};

#endif
