/*
 * Keeps one row of fixed facts for each output form and finds a row by comparing its form, so a
 * match does not depend on row order.
 */
#include "converter/output_form.h"

const OutputFormInfo kOutputForms[] = {
    {"assembler", "assembler source", "", "", "s", OutputForm::AssemblerSource, '\0', true},
    {"hexlist", "hex list", "Hollowquench", "0x..", "h", OutputForm::HexList, 'c', true},
    {"binary", "binary", "", "", "bin", OutputForm::Binary, 'b', false},
};
const int kOutputFormCount = sizeof kOutputForms / sizeof kOutputForms[0];
static_assert(sizeof kOutputForms / sizeof kOutputForms[0] ==
                  static_cast<unsigned>(OutputForm::Count),
              "one row for each OutputForm");

const OutputFormInfo& output_form_info(OutputForm form) {
    for (const OutputFormInfo& info : kOutputForms) {
        if (info.form == form) {
            return info;
        }
    }
    // A value that no row carries, such as OutputForm::Count, gets the first row, assembler
    // source.
    return kOutputForms[0];
}
