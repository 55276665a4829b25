/*
 * Runs the project's check-layers.sh on small source trees built for the purpose and examines its
 * exit code and messages. MakeTree writes the tree and copies the script into it, then RunCheck
 * starts that copy in an environment that fits the chosen Listing. Both need the same Listing,
 * because one decides whether a repository exists and the other whether git can be found. Every
 * test repeats its checks for all three cases, so the verdict cannot depend on how the script
 * lists its files.
 */
#include "support/ProgramRunner.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// How the layer check finds itself: without git, with git outside a checkout, in a checkout.
enum class Listing
{
    NoGit,
    GitOutsideCheckout,
    Checkout,
};

// Labels the failure messages, since all cases run in one loop. The switch has no default, so a
// compiler can warn when a new enumerator lacks a label.
const char* Name(Listing listing)
{
    switch (listing)
    {
    case Listing::NoGit:
        return "no git on PATH";
    case Listing::GitOutsideCheckout:
        return "git, no checkout";
    case Listing::Checkout:
        return "git checkout";
    }
    return "";
}

// Creates the missing folders first, as a stream does not. The temporary stream closes at the end
// of the statement, so the text is on file before the script runs.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A folder of links to every program of the system but git, as the PATH of a machine without git.
std::string PathWithoutGit()
{
    fs::path bin = TestHome::NewFolder("bin-without-git").utf8_string();
    for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin"})
    {
        // With an error code a folder that is missing or unreadable gives an empty loop instead of
        // an exception.
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        {
            std::string name = entry.path().filename().string();
            // Leaves out git and its "git-" helpers. A name already linked is skipped because
            // create_symlink throws when the target exists, and names do repeat where /bin is a
            // link to /usr/bin. The first folder wins, as in a search along PATH.
            if (name == "git" || name.rfind("git-", 0) == 0 || fs::exists(bin / name))
                continue;
            fs::create_symlink(entry.path(), bin / name);
        }
    }
    return bin.string();
}

// A copy of the layer check in a small tree of sources; with `planted`, a net file includes a window
// header. In a checkout the files are added to a new repository.
fs::path MakeTree(Listing listing, bool planted)
{
    fs::path tree = TestHome::NewFolder("layers").utf8_string();
    fs::create_directories(tree / "scripts");
    // The script is copied so that it works on this tree and not on the project's own sources.
    fs::copy_file(BRIMEL_SOURCE_DIR "/scripts/check-layers.sh", tree / "scripts/check-layers.sh");
    WriteText(tree / "src/ui/Window.cpp", "#include \"net/Http.h\"\n#include \"ui/Window.h\"\n");
    WriteText(tree / "src/net/Http.cpp", "#include \"ground/Text.h\"\n");
    // The forbidden include stands on the second line, which is the line number the test looks for
    // in the message. The first include stays within the net layer and is allowed.
    if (planted)
        WriteText(tree / "src/net/Planted.cpp", "#include \"net/Http.h\"\n#include \"ui/Window.h\"\n");
    // Adding is enough and no commit is needed, because git ls-files reads the index.
    if (listing == Listing::Checkout)
    {
        ProgramResult init =
            RunCapture({"git", "-C", tree.string(), "init", "-q"}, {}, ProgramOptions().SearchPath());
        ProgramResult add =
            RunCapture({"git", "-C", tree.string(), "add", "-A"}, {}, ProgramOptions().SearchPath());
        EXPECT_EQ(init.exit + add.exit, 0) << init.errors << add.errors;
    }
    return tree;
}

ProgramResult RunCheck(const fs::path& tree, Listing listing)
{
    // No folder above the tree counts as a checkout, wherever the test home lies.
    std::vector<std::string> command = {"/usr/bin/env",
                                        "GIT_CEILING_DIRECTORIES=" + tree.parent_path().string()};
    if (listing == Listing::NoGit)
        command.push_back("PATH=" + PathWithoutGit());
    // Both env and bash are given by full path, so the replaced PATH affects only the programs the
    // script itself looks up.
    command.insert(command.end(), {"/bin/bash", (tree / "scripts/check-layers.sh").string()});
    return RunCapture(command);
}

const Listing Listings[] = {Listing::NoGit, Listing::GitOutsideCheckout, Listing::Checkout};

TEST(LayerCheck, AnUpwardIncludeFailsHoweverTheFilesAreListed)
{
    for (Listing listing : Listings)
    {
        ProgramResult result = RunCheck(MakeTree(listing, true), listing);
        EXPECT_EQ(result.exit, 1) << Name(listing) << "\n" << result.output << result.errors;
        EXPECT_NE(result.errors.find("src/net/Planted.cpp:2: the net layer may not include \"ui/...\""),
                  std::string::npos)
            << Name(listing) << "\n"
            << result.errors;
        // A tool missing from the folder of links could also make the script fail, and that must
        // not pass for a found violation.
        EXPECT_EQ(result.errors.find("command not found"), std::string::npos) << Name(listing);
    }
}

TEST(LayerCheck, IncludesThatGoDownPassAndSayWhatListedTheFiles)
{
    for (Listing listing : Listings)
    {
        ProgramResult result = RunCheck(MakeTree(listing, false), listing);
        EXPECT_EQ(result.exit, 0) << Name(listing) << "\n" << result.output << result.errors;
        EXPECT_EQ(result.errors, "") << Name(listing);
        // The two files are Window.cpp and Http.cpp. Git outside a checkout has nothing to list,
        // so that case falls back to find just like a machine without git.
        std::string listedBy = listing == Listing::Checkout ? "of the 2 files listed by git ls-files"
                                                            : "of the 2 files listed by find";
        EXPECT_NE(result.output.find(listedBy), std::string::npos) << Name(listing) << "\n" << result.output;
    }
}

TEST(LayerCheck, NoSourceFileToCheckFails)
{
    for (Listing listing : Listings)
    {
        fs::path tree = MakeTree(listing, false);
        fs::remove_all(tree / "src");
        // The index still names the deleted sources, and git ls-files would go on listing them.
        // Adding everything again records the removal.
        if (listing == Listing::Checkout)
            RunCapture({"git", "-C", tree.string(), "add", "-A"}, {}, ProgramOptions().SearchPath());
        ProgramResult result = RunCheck(tree, listing);
        // An empty list must count as a failure, or a check that looked at nothing would pass.
        EXPECT_EQ(result.exit, 1) << Name(listing) << "\n" << result.output;
        EXPECT_NE(result.errors.find("nothing was checked"), std::string::npos)
            << Name(listing) << result.errors;
    }
}
} // namespace
