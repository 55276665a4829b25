#pragma once

#include "platform/SecureBytes.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Helpers of the crypto tests. Expected values are decoded here, independently of the codings under
// test.
namespace CryptoTest
{
std::string FromHex(std::string_view hex);
std::string ToHex(std::string_view bytes);
std::string AsString(const SecureBytes& bytes);

// The lines of a fixture file below tests/fixtures/crypto, without comment lines ("#") and blanks.
std::vector<std::string> FixtureLines(const std::string& name);
// A fixture of "name=value" lines.
std::map<std::string, std::string> FixtureValues(const std::string& name);
std::vector<std::string> SplitTabs(const std::string& line);
// The tab-separated rows of a fixture file, each with its line for the failure messages.
struct FixtureRow
{
    std::string line;
    std::vector<std::string> fields;
};
std::vector<FixtureRow> FixtureRows(const std::string& name);

// The reports buffered since the last reset: how many, and whether one has exactly this text.
std::size_t ReportCount();
bool Reported(const wxString& text);

// The two ways the ciphers and digests run: portable code (the AES tables, the plain SHA-256
// compression) and the processor's AES and SHA instructions.
enum class Path
{
    Portable,
    Instructions
};

// Puts the given path in force for its lifetime, then the one in force before.
class ScopedPath
{
  public:
    explicit ScopedPath(Path path);
    ~ScopedPath();
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

  private:
    bool m_aes;
    bool m_sha;
};

// Whether the processor has any of the instructions (otherwise the instructions path is skipped).
bool InstructionsAvailable();

// A fixture of tests that run on both paths: INSTANTIATE_BOTH_PATHS(Fixture) instantiates them.
template <typename Base> class OnPath : public Base, public testing::WithParamInterface<Path>
{
  protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->GetParam() == Path::Instructions && !InstructionsAvailable())
            GTEST_SKIP() << "the processor has neither AES nor SHA instructions";
        m_path.emplace(this->GetParam());
    }
    void TearDown() override
    {
        m_path.reset();
        Base::TearDown();
    }

  private:
    std::optional<ScopedPath> m_path;
};

std::string PathName(const testing::TestParamInfo<Path>& info);
#define INSTANTIATE_BOTH_PATHS(Fixture)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Paths, Fixture, testing::Values(Path::Portable, Path::Instructions), PathName)

// Clean state for each test: reports, recorded messages, failure-message flags, iteration count, CBC
// mode of the shown vault.
class CryptoFixture : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
};
} // namespace CryptoTest
