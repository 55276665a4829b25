#pragma once

#include "platform/SecureBytes.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <map>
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

// Clean state for each test: reports, recorded messages, failure-message flags, iteration count, CBC
// mode of the shown vault.
class CryptoFixture : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
};
} // namespace CryptoTest
