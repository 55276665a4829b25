// Exports and offline copies written by another process (brimel-write-loop) that is killed at random
// moments, or that runs many times at once: a folder holds the earlier file or the new one, never a
// broken one, and nothing else but, for an instant, one temporary name of ours that the next write
// removes.
#include "WriteLoopData.h"

#include "../vault/VaultTestData.h"

#include "crypto/FieldCipher.h"
#include "ground/FileHelpers.h"
#include "session/ExportVerification.h"
#include "session/OfflineCopy.h"
#include "vault/CsvText.h"

#include "support/FileText.h"
#include "support/ProgramRunner.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string Program = WRITE_LOOP_PROGRAM;

std::vector<std::string> Names(const wxString& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(FileSystemPath(folder).c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool Ours(const std::string& name)
{
    return name.starts_with(TemporaryPrefix);
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

class WritesFromOutside : public VaultTest::VaultFixture
{
  protected:
    void SetUp() override
    {
        VaultTest::VaultFixture::SetUp();
        m_data = WriteLoop::Make();
    }

    // Which of the two vaults the export at `path` holds whole: 0 or 1, else -1.
    int ExportHolds(const std::string& kind, const wxString& path) const
    {
        const std::string text = ReadFile(FileSystemPath(path));
        for (int which = 0; which < 2; ++which)
        {
            const Vault& vault = m_data.vaults[static_cast<std::size_t>(which)];
            const bool same = kind == "csv"
                                  ? text == std::string(FormatCsv(vault).data(), FormatCsv(vault).size())
                                  : EncryptedExportCheck(vault, m_key, WriteLoop::Iterations)(path).empty();
            if (same)
                return which;
        }
        return -1;
    }

    // Which of the two replies the offline copy at `path` decrypts to: 0 or 1, else -1.
    static int CopyHolds(const wxString& path)
    {
        const std::string text = ReadFile(FileSystemPath(path));
        const std::string prefix = "iterations=500;";
        if (!text.starts_with(prefix))
            return -1;
        const SecureBytes plain =
            Decrypt(VaultTest::VaultKey, std::string_view(text).substr(prefix.size()), true, false);
        const std::string reply(plain.begin(), plain.end());
        for (int which = 0; which < 2; ++which)
            if (reply == WriteLoop::Reply(static_cast<std::size_t>(which)))
                return which;
        return -1;
    }

    // The offline folder holds copies 0 .. n-1 (n at most five, no gap), each whole, the lock file, and
    // at most `temporaries` names of ours. The count of copies.
    static std::size_t CheckCopies(const wxString& folder, std::size_t temporaries, const std::string& when)
    {
        std::set<std::string> finished = {"copies.lock"};
        std::size_t present = 0;
        bool gap = false;
        for (std::size_t age = 0; age < OfflineCopy::KeptCopies; ++age)
        {
            const wxString path = OfflineCopy::PathFor(folder, WriteLoop::Email, age);
            finished.insert(FileSystemPath(path).substr(FileSystemPath(folder).size() + 1));
            if (!RegularFileExists(path))
            {
                gap = true;
                continue;
            }
            EXPECT_FALSE(gap) << "copy " << age << " follows a gap " << when;
            EXPECT_NE(CopyHolds(path), -1) << "copy " << age << " is broken " << when;
            ++present;
        }
        std::size_t ours = 0;
        for (const std::string& name : Names(folder))
        {
            ours += Ours(name);
            EXPECT_TRUE(finished.count(name) == 1 || Ours(name)) << name << " " << when;
        }
        EXPECT_LE(ours, temporaries) << Joined(Names(folder)) << when;
        return present;
    }

    WriteLoop::Data m_data;
    const wxString m_key = WriteLoop::KeyText();
};

struct Way
{
    std::string kind;
    bool named;
};

// Many kills at random moments of a write, through a file without a name and through a named
// temporary: the target is always the earlier file or the new one; at most the one temporary of the
// killed writer is left, with our prefix, and the next write into the folder removes it.
TEST_F(WritesFromOutside, KillsAtRandomMomentsLeaveTheOldFileOrTheNewAndNoStrayFile)
{
    constexpr int Kills = 12;
    std::mt19937 random(std::random_device{}());
    const Way ways[] = {{"csv", false},      {"csv", true},      {"encrypted", false},
                        {"encrypted", true}, {"offline", false}, {"offline", true}};
    for (const Way& way : ways)
    {
        const std::string label = way.kind + (way.named ? " named" : " unnamed");
        const wxString folder =
            TestHome::NewFolder(wxString::FromUTF8(way.kind + (way.named ? "-named" : "")));
        const wxString copies = folder + "/offline";
        const wxString target = way.kind == "offline" ? copies : folder;
        std::vector<std::string> command = {Program, way.kind, FileSystemPath(target)};
        if (way.named)
            command.push_back("named");
        int leftBehind = 0;
        for (int kill = 0; kill < Kills; ++kill)
        {
            const std::string when = "after kill " + std::to_string(kill) + " of " + label;
            {
                ProgramRunner loop(command);
                ASSERT_TRUE(loop.WaitForOutput("written\n")) << loop.Errors() << when;
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
                loop.Stop(SIGKILL);
                ASSERT_EQ(loop.Signal(), SIGKILL) << loop.Errors() << when;
            }
            if (way.kind == "offline")
            {
                EXPECT_GE(CheckCopies(copies, 2, when), 1u) << when;
                for (const std::string& name : Names(copies))
                    leftBehind += Ours(name);
                continue;
            }
            const wxString path = WriteLoop::ExportPath(folder, way.kind);
            EXPECT_NE(ExportHolds(way.kind, path), -1) << when;
            std::size_t ours = 0;
            for (const std::string& name : Names(folder))
            {
                EXPECT_TRUE(name == FileSystemPath(path).substr(FileSystemPath(folder).size() + 1) ||
                            Ours(name))
                    << name << " " << when;
                ours += Ours(name);
            }
            EXPECT_LE(ours, 1u) << Joined(Names(folder)) << when;
            leftBehind += static_cast<int>(ours);
        }
        // The next write clears what the killed ones left.
        command.push_back("1");
        const ProgramResult next = RunCapture(command);
        ASSERT_EQ(next.exit, 0) << next.errors << label;
        if (way.kind == "offline")
        {
            EXPECT_EQ(CheckCopies(copies, 0, "after the last write of " + label), 5u);
            continue;
        }
        EXPECT_EQ(Names(folder), std::vector<std::string>{way.kind == "csv" ? "b.csv" : "b.xml"}) << label;
        EXPECT_EQ(ExportHolds(way.kind, WriteLoop::ExportPath(folder, way.kind)), 0) << label;
        std::printf("%s: %d temporaries of ours left by %d kills, all removed by the next write\n",
                    label.c_str(), leftBehind, Kills);
    }
}

// Log-ins of two and of twelve processes at once into one home: every one keeps its copy, and the
// folder holds the five newest, numbered without gaps, and nothing else.
TEST_F(WritesFromOutside, ProcessesKeepingCopiesAtOnceKeepFiveWithoutGaps)
{
    struct Crowd
    {
        std::size_t processes;
        int rounds;
    };
    for (const Crowd crowd : {Crowd{2, 10}, Crowd{12, 3}})
        for (int round = 0; round < crowd.rounds; ++round)
        {
            const std::string when =
                std::to_string(crowd.processes) + " at once, round " + std::to_string(round);
            const wxString folder = TestHome::NewFolder("crowd") + "/offline";
            std::vector<std::unique_ptr<ProgramRunner>> crowdOf;
            for (std::size_t at = 0; at < crowd.processes; ++at)
                crowdOf.push_back(std::make_unique<ProgramRunner>(
                    std::vector<std::string>{Program, "offline", FileSystemPath(folder), "2"}));
            for (const auto& one : crowdOf)
            {
                EXPECT_EQ(one->Finish(), 0) << one->Errors() << when;
                EXPECT_EQ(one->Errors(), "") << when;
            }
            EXPECT_EQ(CheckCopies(folder, 0, when), std::min<std::size_t>(5, crowd.processes * 2)) << when;
        }
}
} // namespace
