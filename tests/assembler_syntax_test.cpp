#include "converter/assembler_syntax.h"

#include <gtest/gtest.h>

namespace {

TEST(AssemblerSyntaxTest, EveryAssemblerByItsName) {
    const struct {
        const char* name;
        ByteDirective directive;
    } cases[] = {{"dasm", ByteDirective::DcB},     {"acme", ByteDirective::BangByte},
                 {"ca65", ByteDirective::DotByte}, {"64tass", ByteDirective::DotByte},
                 {"xa", ByteDirective::DotByte},   {"kickass", ByteDirective::DotByte}};
    ASSERT_EQ(kAssemblerSyntaxCount, 6);
    for (const auto& c : cases) {
        ByteDirective directive = ByteDirective::DcB;
        EXPECT_TRUE(find_assembler_syntax(c.name, directive)) << c.name;
        EXPECT_EQ(directive, c.directive) << c.name;
    }
    EXPECT_STREQ(kAssemblerSyntaxes[0].name, "dasm");
}

TEST(AssemblerSyntaxTest, NamesAreMatchedExactly) {
    for (const char* name : {"", "DASM", "Acme", "das", "dasmx", " xa", "xa ", "ca65=", "kick"}) {
        ByteDirective directive = ByteDirective::BangByte;
        EXPECT_FALSE(find_assembler_syntax(name, directive)) << '"' << name << '"';
        EXPECT_EQ(directive, ByteDirective::BangByte) << "changed by " << name;
    }
}

}  // namespace
