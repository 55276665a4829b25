#include "FuzzTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

// Every committed corpus file through its target, built with the normal compiler (and in the
// sanitizer build), so that an input that once crashed a parser keeps being tried.
namespace
{
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(FuzzReplay, EveryTargetRunsItsCommittedCorpus)
{
    ASSERT_FALSE(FuzzTargets().empty());
    for (const FuzzTarget& target : FuzzTargets())
    {
        SCOPED_TRACE(target.m_name);
        const std::filesystem::path folder = std::filesystem::path(BRIMEL_FUZZ_CORPUS) / target.m_name;
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        int inputs = 0;
        for (const auto& file : std::filesystem::directory_iterator(folder))
        {
            if (!file.is_regular_file())
                continue;
            SCOPED_TRACE(file.path().filename().string());
            RunFuzzInput(target, ReadAll(file.path()));
            ++inputs;
        }
        EXPECT_GT(inputs, 0) << "no seed for " << target.m_name;
    }
}
} // namespace
