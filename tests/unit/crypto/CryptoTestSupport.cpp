/*
 * Supplies the crypto tests with expected data and a known starting state. Fixture files are read
 * line by line, then split into name and value pairs or tab-separated rows; a missing file throws,
 * so a test cannot pass over an empty table. The report helpers search the buffer in Diagnostics.
 * The iteration count, CBC mode source and instruction switches outlive a single test, so the
 * fixture and ScopedPath put them back.
 */
#include "CryptoTestSupport.h"

#include "crypto/CbcCipher.h"
#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "crypto/Pbkdf2.h"
#include "crypto/Rijndael.h"
#include "ground/Diagnostics.h"
#include "session/FailureNotices.h"
#include "support/RecordingPrompts.h"

#include <fstream>
#include <stdexcept>

namespace CryptoTest
{
std::string FromHex(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        throw std::invalid_argument("odd hex in test data");
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

std::string ToHex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char c : bytes)
    {
        // The cast matters where char is signed: byte 0xab would be negative and index before the
        // table, instead of giving 10 and then 11.
        hex.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        hex.push_back(digits[static_cast<unsigned char>(c) & 15]);
    }
    return hex;
}

std::string AsString(const SecureBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> FixtureLines(const std::string& name)
{
    std::ifstream in(std::string(BRIMEL_TEST_FIXTURES) + "/crypto/" + name);
    if (!in)
        throw std::runtime_error("missing fixture " + name);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    return lines;
}

std::map<std::string, std::string> FixtureValues(const std::string& name)
{
    std::map<std::string, std::string> values;
    for (const std::string& line : FixtureLines(name))
    {
        const std::size_t equals = line.find('=');
        values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t tab = line.find('\t', start);
        // At the last field tab is npos, so the count is huge and substr stops at the end of the
        // line. Empty fields are kept: two tabs in a row give an empty string between them.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::vector<FixtureRow> FixtureRows(const std::string& name)
{
    std::vector<FixtureRow> rows;
    for (const std::string& line : FixtureLines(name))
        rows.push_back({line, SplitTabs(line)});
    return rows;
}

std::size_t ReportCount()
{
    return Diagnostics::BufferedEntries().size();
}

bool Reported(const wxString& text)
{
    for (const wxString& entry : Diagnostics::BufferedEntries())
    {
        // The markers on both sides make the match exact, so "size=6" does not match a report
        // ending in "size=62".
        if (entry.Contains("_KVMSG_" + text + "_KVMSG_"))
            return true;
    }
    return false;
}

// Both switches are saved before the body changes them, and separately, since they may differ.
ScopedPath::ScopedPath(Path path) : m_aes(AesInstructionsInUse()), m_sha(ShaInstructionsInUse())
{
    UseAesInstructions(path == Path::Instructions);
    UseShaInstructions(path == Path::Instructions);
}

ScopedPath::~ScopedPath()
{
    UseAesInstructions(m_aes);
    UseShaInstructions(m_sha);
}

bool InstructionsAvailable()
{
    return AesInstructionsAvailable() || ShaInstructionsAvailable();
}

std::string PathName(const testing::TestParamInfo<Path>& info)
{
    // GoogleTest appends this to the test name, so it must be unique and free of spaces and
    // punctuation.
    return info.param == Path::Instructions ? "Instructions" : "Portable";
}

void CryptoFixture::SetUp()
{
    Diagnostics::ResetForTests();
    RecordingPrompts::Installed().Clear();
    FailureNotices::ResetForTests();
    SetIterationCount(500);
    SetCbcModeSource(nullptr);
}

void CryptoFixture::TearDown()
{
    // A test may have installed a lambda that refers to its own local variables, which are gone by
    // now, so the source must not stay in place.
    SetCbcModeSource(nullptr);
    SetIterationCount(500);
    Diagnostics::ResetForTests();
}
} // namespace CryptoTest
