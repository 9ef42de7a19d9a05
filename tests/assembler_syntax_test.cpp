#include "converter/assembler_syntax.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>

#include "tests/test_files.h"

namespace {

// The table itself is the list of names: what is tested here is that every
// entry is reachable, distinct and well formed, and that the default comes
// first, so that a new line needs nothing in this file.
TEST(AssemblerSyntaxTest, EveryNameFindsItsOwnDirective) {
    ASSERT_GT(kAssemblerSyntaxCount, 0);
    std::set<std::string> seen;
    for (int i = 0; i < kAssemblerSyntaxCount; ++i) {
        const AssemblerSyntax& syntax = kAssemblerSyntaxes[i];
        const std::string name = syntax.name;
        EXPECT_TRUE(seen.insert(name).second) << name << " twice";
        EXPECT_FALSE(name.empty());
        for (char c : name) {
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) ||
                        std::isdigit(static_cast<unsigned char>(c)))
                << name << ": names are lower case letters and digits";
        }
        EXPECT_LT(static_cast<int>(syntax.directive), static_cast<int>(ByteDirective::Count));
        ByteDirective directive = ByteDirective::Count;
        EXPECT_TRUE(find_assembler_syntax(syntax.name, directive)) << name;
        EXPECT_EQ(directive, syntax.directive) << name;
    }
    // The default form writes dc.b lines, for dasm.
    EXPECT_STREQ(kAssemblerSyntaxes[0].name, "dasm");
    EXPECT_EQ(kAssemblerSyntaxes[0].directive, ByteDirective::DcB);
}

TEST(AssemblerSyntaxTest, NamesAreMatchedExactly) {
    for (const char* name : {"", "DASM", "Acme", "das", "dasmx", " xa", "xa ", "ca65=", "kick"}) {
        ByteDirective directive = ByteDirective::BangByte;
        EXPECT_FALSE(find_assembler_syntax(name, directive)) << '"' << name << '"';
        EXPECT_EQ(directive, ByteDirective::BangByte) << "changed by " << name;
    }
}

TEST(AssemblerSyntaxTest, NamesAreListedInTheTablesOrder) {
    EXPECT_EQ(written_by(write_syntax_names), "dasm, acme, ca65, 64tass, xa or kickass");
}

}  // namespace
