#include "support/ProgramRunner.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace
{
// What readelf prints about `program` with `option`.
std::string ReadElf(const std::string& option, const std::string& program)
{
    ProgramResult result = RunCapture({BRIMEL_READELF, "-W", option, program});
    EXPECT_EQ(result.exit, 0) << option << " " << program << "\n" << result.errors;
    return result.output;
}

// The names of the functions a program takes from shared libraries, without their versions.
std::set<std::string> ImportedFunctions(const std::string& program)
{
    std::set<std::string> names;
    std::istringstream table(ReadElf("--dyn-syms", program));
    static const std::regex undefined(R"(\bFUNC\s+\w+\s+\w+\s+UND\s+([^@\s]+))");
    for (std::string line; std::getline(table, line);)
    {
        std::smatch match;
        if (std::regex_search(line, match, undefined))
            names.insert(match[1]);
    }
    return names;
}

const char* const Programs[] = {"/src/brimel", "/src/cli/brimel-cli", "/tools/devserver/korvatin-devserver"};

// The programs are built as Debian builds its own packages: position-independent, relocations
// read-only after start and bound at once, a stack protector and checked string and memory calls.
TEST(Hardening, TheProgramsCarryDebiansHardening)
{
    ASSERT_STRNE(BRIMEL_READELF, "") << "readelf (binutils) is missing";
    for (const char* name : Programs)
    {
        const std::string program = std::string(BRIMEL_BINARY_DIR) + name;
        SCOPED_TRACE(program);

        EXPECT_NE(ReadElf("--file-header", program).find("DYN (Position-Independent Executable file)"),
                  std::string::npos);
        const std::string dynamic = ReadElf("--dynamic", program);
        EXPECT_TRUE(std::regex_search(dynamic, std::regex(R"(\(FLAGS\)\s+BIND_NOW)"))) << dynamic;
        EXPECT_TRUE(std::regex_search(dynamic, std::regex(R"(\(FLAGS_1\)\s+Flags:.*\bNOW\b.*\bPIE\b)")))
            << dynamic;
        EXPECT_NE(ReadElf("--program-headers", program).find("GNU_RELRO"), std::string::npos);

        const std::set<std::string> imported = ImportedFunctions(program);
        ASSERT_FALSE(imported.empty());
        EXPECT_TRUE(imported.count("__stack_chk_fail"));
        std::string fortified;
        for (const std::string& function : imported)
            if (function != "__stack_chk_fail" && std::regex_match(function, std::regex(R"(__\w+_chk)")))
                fortified += function + " ";
        if (BRIMEL_FORTIFIED)
            EXPECT_NE(fortified, "") << "no checked call imported";
        else
            EXPECT_EQ(fortified, "") << "a build without _FORTIFY_SOURCE imports " << fortified;
    }
}
} // namespace
