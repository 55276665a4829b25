#include "LocalDataFiles.h"
#include "ScriptedHost.h"

#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "ground/AppProperties.h"
#include "ground/PropertyStore.h"
#include "support/RecordingPrompts.h"
#include "vault/TypedCopy.h"
#include "vault/YubikeyOffline.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace LocalFiles;

namespace
{
const std::string DecryptionFailed = "message:Decryption Failed";
// Exactly 64 characters, the one length accepted, and used directly as the inner key.
const wxString MireloPassword = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const wxString YubikeyCode = "ccccccbcgujhingjrdejhgfnuetrgigvejhhgbkugded"; // 44 characters
const std::string OnlineKey = "8f7e6d5c4b3a29180f1e2d3c4b5a69788f7e6d5c4b3a29180f1e2d3c4b5a6978";

class TypedCopyTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        SetIterationCount(500);
        RecordingPrompts::Installed().Clear();
        AppProperty::CopyType.Set("");
        AppProperty::WaitingCopyData.Set("");
    }
    void TearDown() override { SetIterationCount(500); }

    // A local copy: "iterations=500;" and, under the vault key, the typed text with the document
    // encrypted under `innerKey`.
    static wxString WriteCopy(const std::string& type, const std::string& innerKey)
    {
        // The outer key uses the count 500 that SetUp puts in force, so these copies open without
        // a reopening and each question is asked once.
        const std::string key = KeyAt(500);
        const std::string typed = "type=" + type + "\ndata=" + Cipher(innerKey, XmlBody());
        return WriteFile(wxString::FromUTF8(type + ".xml"), "iterations=500;" + Cipher(key, typed));
    }

    // Opens with `answer` to the one question `question`: the outcome, and on a handover the document
    // and the copy's type (`type`) kept for later.
    static void OpenAnswering(ScriptedHost& host, const std::optional<wxString>& answer,
                              const std::string& question, const std::string& outcome, const char* type)
    {
        host.Answer(answer);
        host.Open();
        EXPECT_EQ(host.Outcome(), outcome);
        EXPECT_EQ(host.m_questions, std::vector<std::string>{question});
        if (outcome == "handover")
        {
            EXPECT_EQ(host.m_handovers[0], Declaration + XmlBody());
            EXPECT_EQ(AppProperty::CopyType.Get(), type);
        }
    }
};

// SHA-256 as lower-case hexadecimal digits, through the crypto library.
std::string LibrarySha256(const std::string& text)
{
    std::string hex;
    CryptoPP::SHA256 sha;
    // The source deletes the filters attached to it, but sha is held by reference and must outlive
    // the statement. The final false selects lower-case digits.
    CryptoPP::StringSource(
        text, true,
        new CryptoPP::HashFilter(sha, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
    return hex;
}
} // namespace

TEST_F(TypedCopyTest, MireloOfflinePasswordLengths)
{
    const wxString path = WriteCopy("mirelooffline", MireloPassword.utf8_string());
    struct Case
    {
        std::string name;
        std::optional<wxString> answer;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"63 characters", MireloPassword.Left(63), DecryptionFailed},
        {"64 characters", MireloPassword, "handover"},
        {"65 characters", MireloPassword + "0", "message:Invalid Mirelo Offline Password"},
        {"empty", wxString(), DecryptionFailed},
        {"cancelled", std::nullopt, "nothing"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        AppProperty::CopyType.Set("");
        ScriptedHost host(Email, Password, path);
        OpenAnswering(host, test.answer, "mirelo offline", test.outcome, "mirelooffline");
        if (test.outcome == "message:Invalid Mirelo Offline Password")
        {
            EXPECT_EQ(
                host.m_messages[0].text,
                "The Mirelo Offline Password you provided is invalid.\n\nWhen using Mirelo, ensure that you "
                "press the 'Copy Offline Password' button and not the 'Generate One Time Password' button.");
        }
        EXPECT_TRUE(host.m_requests.empty());
        EXPECT_TRUE(RecordingPrompts::Installed().Messages().empty());
    }
}

TEST_F(TypedCopyTest, YubikeyOfflineCodeLengths)
{
    const wxString path = WriteCopy("yubikeyoffline", YubikeyOfflineKey(YubikeyCode).utf8_string());
    struct Case
    {
        std::string name;
        std::optional<wxString> answer;
        std::string outcome;
    };
    // Only the key's identity (the first 12 characters) makes the key: any later touch opens the copy.
    const std::vector<Case> cases = {
        {"44 characters", YubikeyCode, "handover"},
        {"another touch of the same key", YubikeyCode.Left(12) + wxString('x', 32), "handover"},
        {"43 characters", YubikeyCode.Left(43), DecryptionFailed},
        {"45 characters", YubikeyCode + "c", DecryptionFailed},
        {"cancelled", std::nullopt, DecryptionFailed},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ScriptedHost host(Email, Password, path);
        OpenAnswering(host, test.answer, "yubikey", test.outcome, "yubikeyoffline");
    }
}

TEST_F(TypedCopyTest, YubikeyOfflineKeyFollowsTheSharedConstant)
{
    const std::string identity = "ccccccbcgujh";
    // The constant is lower-cased and loses its blank, so "Offline YubiKey" becomes
    // "offlineyubikey". The key takes three rounds: a hash of constant and identity, a hash of
    // that result with the identity again, and a last hash of the second result. Changing any step
    // would lock out copies that already exist.
    const std::string a = LibrarySha256("offlineyubikey" + identity);
    const std::string b = LibrarySha256(a + identity);
    EXPECT_EQ(YubikeyOfflineKey(YubikeyCode, "Offline YubiKey").utf8_string(), LibrarySha256(b));
    EXPECT_EQ(wxString(YubikeyOfflineDefault).length(), YubikeyOfflineLength);

    EXPECT_EQ(YubikeyOfflineConstant(), YubikeyOfflineDefault);
    // The environment can replace the constant, but only with a text of the fixed length. "Fifteen
    // Letters" has 15 characters and is taken; "too short" has 9, so the default stays in force.
    setenv("KORVATIN_YUBIKEYOFFLINE", "Fifteen Letters", 1);
    EXPECT_EQ(YubikeyOfflineConstant(), "Fifteen Letters");
    setenv("KORVATIN_YUBIKEYOFFLINE", "too short", 1);
    EXPECT_EQ(YubikeyOfflineConstant(), YubikeyOfflineDefault);
    // Removed so that later tests in this process derive keys with the default again.
    unsetenv("KORVATIN_YUBIKEYOFFLINE");
}

TEST_F(TypedCopyTest, OnlineCopiesSendTheVerifyRequest)
{
    struct Case
    {
        std::string type;
        std::optional<wxString> answer;
        std::string outcome;
        std::vector<std::pair<wxString, wxString>> parameters;
    };
    const std::vector<Case> cases = {
        {"mireloonline",
         wxString("481516"),
         "verify:brimelverifymirelootp",
         {{"email", Email}, {"mirelootp", "481516"}}},
        {"mireloonline", wxString(), DecryptionFailed, {}},
        {"mireloonline", std::nullopt, "nothing", {}},
        {"yubikeyonline",
         YubikeyCode,
         "verify:brimelverifyyubikeyotp",
         {{"email", Email}, {"yubikeyotp", YubikeyCode}}},
        {"yubikeyonline", YubikeyCode.Left(43), DecryptionFailed, {}},
        {"yubikeyonline", std::nullopt, DecryptionFailed, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.type + " " + test.outcome);
        AppProperty::WaitingCopyData.Set("");
        const wxString path = WriteCopy(test.type, OnlineKey);
        ScriptedHost host(Email, Password, path);
        host.Answer(test.answer);
        host.Open();
        EXPECT_EQ(host.Outcome(), test.outcome);
        if (host.m_requests.empty())
        {
            EXPECT_EQ(host.m_progressOpened, 0);
            EXPECT_EQ(AppProperty::WaitingCopyData.Get(), "");
            continue;
        }
        const VerifyRequest& request = host.m_requests[0];
        EXPECT_EQ(request.replyCommand, request.command + "ack");
        EXPECT_EQ(request.parameters, test.parameters);
        EXPECT_EQ(host.m_progressOpened, 1);
        EXPECT_EQ(AppProperty::CopyType.Get(), test.type);
        EXPECT_EQ(AppProperty::WaitingCopyData.Get(), Cipher(OnlineKey, XmlBody()));
    }
}

TEST_F(TypedCopyTest, VerifyReplyOpensTheWaitingCopy)
{
    struct Case
    {
        std::string name;
        VerifyReply reply;
        std::string outcome;
    };
    const wxString command = "brimelverifymirelootpack";
    const std::vector<Case> cases = {
        {"ok", {command, 0, "OK", 1, "data", OnlineKey, ""}, "handover"},
        {"refused", {command, 0, "SERVER_otpwrong", 1, "data", OnlineKey, ""}, DecryptionFailed},
        {"no row", {command, 0, "OK", 0, "", "", ""}, DecryptionFailed},
        {"transport", {command, 7, "", 0, "", "", ""}, "message:Internet Connectivity Failure"},
        {"mendable",
         {command, 2, "", 0, "", "", "The store could not be read."},
         "message:Internet Connectivity Failure"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        AppProperty::WaitingCopyData.Set(Cipher(OnlineKey, XmlBody()));
        ScriptedHost host(Email, Password, "");
        HandleVerifyReply(host, test.reply, Properties());
        EXPECT_EQ(host.Outcome(), test.outcome);
        EXPECT_GE(host.m_progressClosed, 1);
        if (test.outcome == "handover")
        {
            EXPECT_EQ(host.m_handovers[0], Declaration + XmlBody());
        }
        if (test.name == "transport")
        {
            EXPECT_EQ(host.m_messages[0].text,
                      "We could not connect to the Internet.\nPlease check your Internet "
                      "settings and try again.\nError: frameopen(7)");
        }
        if (test.name == "mendable")
        {
            EXPECT_EQ(host.m_messages[0].text, "The store could not be read.\nError: frameopen(2)");
        }
        EXPECT_EQ(AppProperty::WaitingCopyData.Get(), "");
    }

    // A second reply finds nothing waiting.
    ScriptedHost host(Email, Password, "");
    HandleVerifyReply(host, {command, 0, "OK", 1, "data", OnlineKey, ""}, Properties());
    EXPECT_EQ(host.Outcome(), DecryptionFailed);
}

// The type is readable only after the outer layer is decrypted, so a wrong password fails before
// the reader can know that a second factor exists. An unneeded question would show up as an
// unscripted dialog as well.
TEST_F(TypedCopyTest, WrongVaultPasswordNeverAsksForTheSecondFactor)
{
    for (const std::string type : {"mirelooffline", "yubikeyoffline", "mireloonline", "yubikeyonline"})
    {
        SCOPED_TRACE(type);
        ScriptedHost host(Email, WrongPassword, WriteCopy(type, OnlineKey));
        host.Open();
        EXPECT_EQ(host.Outcome(), DecryptionFailed);
        EXPECT_TRUE(host.m_questions.empty());
    }
}
