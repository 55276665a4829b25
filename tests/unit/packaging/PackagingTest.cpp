/*
 * Checks the program and its packaging from the outside, by running commands and looking at exit
 * codes, output and files. The tests ask the built program for its version and usage, install the
 * build into an empty prefix and inspect the result, and generate the translation template again
 * to compare it with the committed one. Paths and tools come in as BRIMEL_ macros, so the build
 * has to define them, and the program must be built before the tests run.
 */
#include "support/FileText.h"
#include "support/ProgramRunner.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs a program to its end without a display (DISPLAY and WAYLAND_DISPLAY removed from its
// environment) and collects what it writes to each stream.
ProgramResult RunProgram(const std::vector<std::string>& command)
{
    // With both variables gone a graphical start-up finds no display, so a command that succeeds
    // here managed without one.
    return RunCapture(command, {}, ProgramOptions().Unset({"DISPLAY", "WAYLAND_DISPLAY"}));
}

// The lines of a template without its creation date, which xgettext sets to the time of the run.
std::vector<std::string> TemplateLines(const std::string& pot)
{
    std::istringstream text(pot);
    std::vector<std::string> lines;
    // Searching backwards from position 0 can match at the start of the line and nowhere else,
    // which makes this a prefix test.
    for (std::string line; std::getline(text, line);)
        if (line.rfind("\"POT-Creation-Date:", 0) != 0)
            lines.push_back(line);
    return lines;
}

// The first line where two templates differ, as "line N: <committed> | <fresh>"; empty when equal.
std::string FirstDifference(const std::vector<std::string>& committed, const std::vector<std::string>& fresh)
{
    for (std::size_t i = 0; i < std::max(committed.size(), fresh.size()); ++i)
    {
        std::string a = i < committed.size() ? committed[i] : "(end)";
        std::string b = i < fresh.size() ? fresh[i] : "(end)";
        if (a != b)
            return "line " + std::to_string(i + 1) + ": " + a + " | " + b;
    }
    return std::string();
}

const std::string BuiltProgram = std::string(BRIMEL_BINARY_DIR) + "/src/brimel";

TEST(PackagingTest, VersionAndUsageNeedNoDisplay)
{
    ProgramResult version = RunProgram({BuiltProgram, "--version"});
    EXPECT_EQ(version.exit, 0) << version.errors;
    EXPECT_EQ(version.output, "Korvatin Brimel " BRIMEL_VERSION "\n");
    EXPECT_EQ(version.errors, "");

    // Help asked for is an answer: the usage text on standard output, and success.
    for (const char* help : {"-h", "--help"})
    {
        ProgramResult usage = RunProgram({BuiltProgram, help});
        EXPECT_EQ(usage.exit, 0) << help;
        EXPECT_EQ(usage.errors, "") << help;
        // The usage has to begin with this line; finding it further down would not be enough.
        EXPECT_EQ(usage.output.rfind("Usage: brimel [-h] [-r] [-d] [--version]\n", 0), 0u) << usage.output;
        EXPECT_NE(usage.output.find("  --version        \tprints the program's name and version\n"),
                  std::string::npos)
            << usage.output;
    }
}

// PNG width and height from the IHDR chunk, which always comes first.
std::pair<unsigned, unsigned> PngSize(const std::string& png)
{
    // 24 bytes cover the signature (8), the chunk length (4), the chunk type (4), the width (4)
    // and the height (4). A shorter or different file gives 0 by 0, so a missing icon fails the
    // size check instead of being read past its end.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto word = [&](std::size_t at)
    {
        // PNG stores numbers with the highest byte first: 00 00 01 00 is 256. Each char goes
        // through unsigned char because a signed one of 0x80 or more would spread ones into the
        // higher bytes.
        return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    return {word(16), word(20)};
}

TEST(PackagingTest, InstallPutsEveryFileInItsPlace)
{
    std::string prefix = TestHome::NewFolder("prefix").utf8_string();
    ProgramResult install = RunProgram({BRIMEL_CMAKE, "--install", BRIMEL_BINARY_DIR, "--prefix", prefix});
    ASSERT_EQ(install.exit, 0) << install.output << install.errors;

    // The installed copy is run rather than just looked for, since installing can alter a binary,
    // for example its library search path.
    ProgramResult version = RunProgram({prefix + "/bin/brimel", "--version"});
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.output, "Korvatin Brimel " BRIMEL_VERSION "\n");

    std::string desktop = prefix + "/share/applications/brimel.desktop";
    std::string entry = ReadFile(desktop);
    // The line break at the end of each text keeps a longer value, such as Exec=brimel with
    // arguments, from matching.
    for (const char* line :
         {"Name=Korvatin Brimel\n", "Exec=brimel\n", "Icon=brimel\n", "Categories=Utility;Security;\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    // An empty path means the tool is not there. That fails the test instead of quietly skipping
    // the validation.
    ASSERT_STRNE(BRIMEL_DESKTOP_FILE_VALIDATE, "") << "desktop-file-validate (desktop-file-utils) is missing";
    ProgramResult validation = RunProgram({BRIMEL_DESKTOP_FILE_VALIDATE, "--no-hints", desktop});
    EXPECT_EQ(validation.exit, 0);
    // Warnings count as failures too, even when the validator exits with 0.
    EXPECT_EQ(validation.output + validation.errors, "");

    for (unsigned size : {16u, 32u, 48u, 64u, 128u, 256u})
    {
        std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::string icon = ReadFile(prefix + "/share/icons/hicolor/" + name + "/apps/brimel.png");
        EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << name;
    }

    std::string pot = ReadFile(prefix + "/share/brimel/brimel.pot");
    EXPECT_NE(pot.find("msgid \"Please select a row first\"\n"), std::string::npos);
}

TEST(PackagingTest, CatalogueTemplateHoldsTheCurrentStrings)
{
    ASSERT_STRNE(BRIMEL_XGETTEXT, "") << "xgettext (gettext) is missing";
    std::string fresh = TestHome::NewFolder("pot").utf8_string() + "/brimel.pot";
    // CMake wants the -D definitions ahead of -P, so their place in this list matters.
    ProgramResult make = RunProgram({BRIMEL_CMAKE, "-DSOURCE_DIR=" BRIMEL_SOURCE_DIR, "-DOUTPUT=" + fresh,
                                     "-DXGETTEXT=" BRIMEL_XGETTEXT, "-DVERSION=" BRIMEL_VERSION, "-P",
                                     BRIMEL_SOURCE_DIR "/packaging/MakePot.cmake"});
    ASSERT_EQ(make.exit, 0) << make.output << make.errors;
    std::string made = ReadFile(fresh);
    // Looks for known strings first, because two empty templates would also compare as equal.
    for (const char* text : {"Please select a row first", "displays help on the command line parameters"})
        EXPECT_NE(made.find(std::string("msgid \"") + text + "\"\n"), std::string::npos) << text;
    EXPECT_EQ(
        FirstDifference(TemplateLines(ReadFile(BRIMEL_SOURCE_DIR "/po/brimel.pot")), TemplateLines(made)), "")
        << "po/brimel.pot is out of date: run cmake --build <build> --target pot and commit it";
}
} // namespace
