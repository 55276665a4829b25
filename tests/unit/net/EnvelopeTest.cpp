/*
 * Checks how the field set of a request is put together from its text values, its numbers and the
 * application properties, and that the build date and time have a fixed format. The properties are
 * shared by the whole process, so the fixture clears them around each test and sets a known
 * application name and version.
 */
#include "net/Envelope.h"

#include "ground/AppProperties.h"

#include <gtest/gtest.h>
#include <wx/regex.h>

namespace
{
class EnvelopeTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        Properties().Clear();
        AppProperty::AppName.Set("brimel");
        AppProperty::AppVersion.Set("2.0.2");
    }
    void TearDown() override { Properties().Clear(); }
};

TEST_F(EnvelopeTest, PayloadWithoutBookkeepingKeysThenFixedFieldsWinning)
{
    // Covers three rules at once: an underscore key is dropped, a payload value cannot replace the
    // application's own name, and "both" also exists as a number below.
    std::map<wxString, wxString> strings{{"cmd", "brimelgetdata"},
                                         {"_callbackdone", "brimelgetdataack"},
                                         {"korvatinappname", "spoofed"},
                                         {"both", "text"}};
    // For a key in both maps the number wins, so "both" comes out as "9" and not "text".
    std::map<wxString, long> longs{{"_caller", 1234}, {"count", -5}, {"both", 9}};
    std::map<wxString, wxString> fields = EnvelopeFields(strings, longs);

    std::map<wxString, wxString> expected{{"both", "9"},
                                          {"cmd", "brimelgetdata"},
                                          {"count", "-5"},
                                          {"korvatinappname", "brimel"},
                                          {"korvatinversion", "2.0.2"},
                                          {"kvcompiledate", BuildDate()},
                                          {"kvcompiletime", BuildTime()}};
    EXPECT_EQ(fields, expected);
}

TEST_F(EnvelopeTest, SessionIdIsSentOnlyWhenLongerThan25Characters)
{
    AppProperty::SessionId.Set(wxString('s', 25));
    // count is used for absent keys because operator[] would insert an empty entry.
    EXPECT_EQ(EnvelopeFields({}, {}).count("wxsessid"), 0u);
    AppProperty::SessionId.Set(wxString('s', 26));
    EXPECT_EQ(EnvelopeFields({}, {})["wxsessid"], wxString('s', 26));
}

TEST_F(EnvelopeTest, AbsentApplicationPropertiesAreLeftOut)
{
    // Undoes the name and version from SetUp; the fields must then be missing altogether, not
    // present with empty values.
    Properties().Clear();
    std::map<wxString, wxString> fields = EnvelopeFields({}, {});
    EXPECT_EQ(fields.count("korvatinappname"), 0u);
    EXPECT_EQ(fields.count("korvatinversion"), 0u);
}

TEST(BuildStamp, DateAndTimeHaveTheirFixedForms)
{
    // The day is padded with a blank, not a zero, so day 5 is written as " 5".
    EXPECT_TRUE(wxRegEx("^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}$")
                    .Matches(BuildDate()))
        << BuildDate();
    EXPECT_TRUE(wxRegEx("^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$").Matches(BuildTime())) << BuildTime();
}
} // namespace
