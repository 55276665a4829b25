/*
 * Runs the whole reading of a local vault file, from the path to the data handed over or the
 * message shown, with a ScriptedHost in place of the window. Most tests build a file with
 * LocalFiles and give a FileCase to Check, which opens it and compares the outcome, the number of
 * reopenings and the iteration count left behind. That count is process-wide and part of the
 * result: when a file names another count, the reader changes it and asks the host to open again,
 * which derives a new key. The last tests call HandOver and UnprotectText directly.
 */
#include "LocalDataFiles.h"
#include "ScriptedHost.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "crypto/Sha2.h"
#include "ground/FileHelpers.h"
#include "ground/PropertyStore.h"
#include "support/RecordingPrompts.h"
#include "vault/LocalData.h"
#include "vault/VaultParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>
#include <wx/filename.h>

using namespace LocalFiles;

namespace
{
const wxString DecryptionFailedText = "We could not decrypt the specified file with the credentials you "
                                      "provided.\nPlease ensure your credentials are correct.";

class LocalDataTest : public testing::Test
{
  protected:
    // The reader changes the process-wide count, so each test starts from 500 whatever ran before
    // it.
    void SetUp() override
    {
        SetIterationCount(500);
        RecordingPrompts::Installed().Clear();
    }
    void TearDown() override
    {
        SetIterationCount(500);
        // Removed here too, so that no later test encrypts in CBC mode by accident.
        SetCbcModeSource(nullptr);
    }
};

// One file to open and all that must be seen afterwards. startCount is in force when the key is
// first derived, endCount is what the reader leaves, and reopens counts the calls of OpenAgain.
struct FileCase
{
    std::string name;
    wxString path;
    std::int32_t startCount;
    wxString password;
    std::string outcome;  // ScriptedHost::Outcome
    std::string handover; // the data handed over, for "handover"
    int reopens;
    std::int32_t endCount;
};

const std::string DecryptionFailed = "message:Decryption Failed";

// Opens the file once from a known count and compares everything the host recorded. Prompts and
// count are reset first, so cases can follow each other in any order. It suits only files that ask
// for no second factor, as it expects no questions.
void Check(const FileCase& test)
{
    SCOPED_TRACE(test.name);
    RecordingPrompts::Installed().Clear();
    SetIterationCount(test.startCount);
    ScriptedHost host(Email, test.password, test.path);
    host.Open();
    EXPECT_EQ(host.Outcome(), test.outcome);
    // The check for an empty list is needed because a failed EXPECT above does not stop the
    // function, and front() on an empty vector is undefined.
    if (test.outcome == "handover" && !host.m_handovers.empty())
    {
        EXPECT_EQ(host.m_handovers.front(), test.handover);
    }
    if (test.outcome == DecryptionFailed && !host.m_messages.empty())
    {
        EXPECT_EQ(host.m_messages.front().text, DecryptionFailedText);
        EXPECT_EQ(host.m_messages.front().style, wxOK | wxICON_ERROR);
        // A failed decryption closes the progress window exactly once, even when the file was
        // opened again in between.
        EXPECT_EQ(host.m_progressClosed, 1);
    }
    EXPECT_EQ(host.m_reopens, test.reopens);
    EXPECT_EQ(IterationCount(), test.endCount);
    EXPECT_TRUE(host.m_questions.empty());
    // Nothing reaches the person except through the host.
    EXPECT_TRUE(RecordingPrompts::Installed().Messages().empty());
}

std::string ReadBytes(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
} // namespace

TEST_F(LocalDataTest, FilesOpenWithTheRightPasswordAndFailWithTheWrongOne)
{
    // The three counts a file can lead to here: 1 when it has no prefix, 500 as the starting
    // count, and 5000 to force a change.
    const std::string key1 = KeyAt(1), key500 = KeyAt(500), key5000 = KeyAt(5000);
    const std::string blob1 = Blob(key1, Email), blob500 = Blob(key500, Email),
                      blob5000 = Blob(key5000, Email);
    const std::string document = Declaration + XmlBody();

    const wxString export500 =
        WriteFile("export500.xml", "iterations=500;" + Cipher(key500, BlobText(blob500)));
    const wxString export5000 =
        WriteFile("export5000.xml", "iterations=5000;" + Cipher(key5000, BlobText(blob5000)));
    const wxString export1 = WriteFile("export1.xml", Cipher(key1, BlobText(blob1)));
    // Without the semicolon the prefix has no end, so the count is not taken from it. The case
    // below expects a failure with the count still at 500, not a second try at 5000 or at 1.
    const wxString noSemicolon =
        WriteFile("nosemicolon.xml", "iterations=5000" + Cipher(key5000, BlobText(blob5000)));
    // The count prefix lies inside the protection, so the reader has to unprotect the file before
    // it can learn the count.
    const std::string protectedPlain = "iterations=500;" + Cipher(key500, document);
    const wxString ownProtected =
        WriteFile("own_kvs.act.sxml", ProtectedText(protectedPlain, DataProtection::CurrentScope()));
    const wxString otherProtected =
        WriteFile("other_kvs.act.sxml", ProtectedText(protectedPlain, OtherUser()));
    // Cache rows are found by the SHA-256 of the address, not by the address itself.
    const std::string hash = Sha256Hex(Email).utf8_string();
    const std::string export500Text = "iterations=500;" + Cipher(key500, BlobText(blob500));
    // Only the second row has both the right hash and the type "accts". The first shares the hash
    // and the third shares the type, so a lookup that tested just one of them could pick the wrong
    // row.
    const wxString cacheMatch =
        WriteCache("match.sqlite", {{"other data", hash, "prefs"},
                                    {export500Text, hash, "accts"},
                                    {"not ours", Sha256Hex("x@example.com").utf8_string(), "accts"}});
    const wxString cacheNoMatch =
        WriteCache("nomatch.sqlite", {{export500Text, Sha256Hex("x@example.com").utf8_string(), "accts"}});
    // The first 16 bytes are the genuine SQLite signature, so the file looks like a database until
    // its header is read further.
    const wxString cacheGarbage =
        WriteFile("garbage.sqlite", std::string("SQLite format 3\0", 16) + std::string(300, '\x5a'));
    // Keeps the start of a good database, header included, and loses the rest.
    const wxString cacheTruncated = WriteFile("truncated.sqlite", ReadBytes(cacheMatch).substr(0, 1500));
    // Here the blob itself is not encrypted as a whole, only the address in it. The password is
    // therefore proved by decrypting that address and comparing it, which is why the copy made for
    // another address fails even under the right key.
    const wxString blobCopy = WriteFile("blob_kvs.act.xml", "iterations=500;" + blob500);
    const wxString blobCopyText = WriteFile("blob64_kvs.act.xml", "iterations=500;" + Base64Encode(blob500));
    const wxString blobOther =
        WriteFile("blobother_kvs.act.xml", "iterations=500;" + Blob(key500, "someone.else@example.com"));
    // "ENCU" is the last chunk, so dropping three bytes leaves its stated length pointing past the
    // end of the data.
    const wxString blobCut =
        WriteFile("blobcut_kvs.act.xml", "iterations=500;" + blob500.substr(0, blob500.size() - 3));
    // A chunk is a four-letter tag, a four-byte length with the high byte first, and the content.
    // The 30 bytes are 15 for the prefix, 9 for the "KVAV" chunk, 4 for the tag "ENCU" and 2 of
    // its 4 length bytes. The literal is split after \x01 because the digit 5 would otherwise
    // become part of the hexadecimal escape.
    const wxString blobTagAtEnd = WriteFile("blobtag_kvs.act.xml", std::string("iterations=500;KVAV\0\0\0\x01"
                                                                               "5ENCU\0\0",
                                                                               30));
    const wxString empty = WriteFile("empty.xml", "");

    // The numbers follow from the count. "prefix 5000 at 500" first derives a key at 500, finds
    // 5000 in the file, sets it and opens again: one reopening, 5000 left. A file without a prefix
    // stands for the count 1, so it reopens from 500 but not from 1. A wrong password takes the
    // same path and fails only at the end. Caches that yield no row act like empty data without a
    // prefix, hence 1 and 1. A missing or empty file stops before any count is read.
    const std::vector<FileCase> cases = {
        {"prefix 500 at 500", export500, 500, Password, "handover", BlobText(blob500), 0, 500},
        {"prefix 500 at 500, wrong", export500, 500, WrongPassword, DecryptionFailed, "", 0, 500},
        {"prefix 5000 at 500", export5000, 500, Password, "handover", BlobText(blob5000), 1, 5000},
        {"prefix 5000 at 500, wrong", export5000, 500, WrongPassword, DecryptionFailed, "", 1, 5000},
        {"no prefix at 500", export1, 500, Password, "handover", BlobText(blob1), 1, 1},
        {"no prefix at 500, wrong", export1, 500, WrongPassword, DecryptionFailed, "", 1, 1},
        {"no prefix at 1", export1, 1, Password, "handover", BlobText(blob1), 0, 1},
        {"prefix without semicolon", noSemicolon, 500, Password, DecryptionFailed, "", 0, 500},
        {"prefix without semicolon, wrong", noSemicolon, 500, WrongPassword, DecryptionFailed, "", 0, 500},
        {"protected for this user", ownProtected, 500, Password, "handover", document, 0, 500},
        {"protected for this user, wrong", ownProtected, 500, WrongPassword, DecryptionFailed, "", 0, 500},
        // Unprotecting fails quietly; the empty data has no prefix and is read once more at the count 1.
        {"protected for another user", otherProtected, 500, Password, DecryptionFailed, "", 1, 1},
        {"cache with the row", cacheMatch, 500, Password, "handover", BlobText(blob500), 0, 500},
        {"cache with the row, wrong", cacheMatch, 500, WrongPassword, DecryptionFailed, "", 0, 500},
        {"cache without the row", cacheNoMatch, 500, Password, DecryptionFailed, "", 1, 1},
        {"cache that is garbage", cacheGarbage, 500, Password, DecryptionFailed, "", 1, 1},
        {"cache that is truncated", cacheTruncated, 500, Password, DecryptionFailed, "", 1, 1},
        {"blob copy", blobCopy, 500, Password, "handover", BlobText(blob500), 0, 500},
        {"blob copy, wrong", blobCopy, 500, WrongPassword, DecryptionFailed, "", 0, 500},
        {"blob copy as base64", blobCopyText, 500, Password, "handover", BlobText(blob500), 0, 500},
        {"blob copy of another address", blobOther, 500, Password, DecryptionFailed, "", 0, 500},
        {"blob copy whose address runs past the end", blobCut, 500, Password, DecryptionFailed, "", 0, 500},
        {"blob copy ending inside the address length", blobTagAtEnd, 500, Password, DecryptionFailed, "", 0,
         500},
        {"missing file", "/nonexistent/brimel/none_kvs.act.xml", 500, Password, "message:Failed to open file",
         "", 0, 500},
        {"empty file", empty, 500, Password, "message:Failed to open file", "", 0, 500},
    };
    for (const FileCase& test : cases)
        Check(test);
}

// Each file that cannot be read is named by its own cause; none takes more memory than the limit.
TEST_F(LocalDataTest, UnreadableFileMessagesNameTheCause)
{
    const wxString empty = WriteFile("empty.xml", "");
    const wxString huge = WriteFile("huge.xml", "");
    // Sparse: 64 GiB on paper, nothing on disk.
    ASSERT_EQ(::truncate(huge.utf8_str(), 64ll << 30), 0);
    // A folder exists and is not empty, yet cannot be read as a file, so it needs its own text.
    const wxString folder = wxPathOnly(empty);
    const struct
    {
        wxString path;
        wxString text;
    } cases[] = {
        {"/nonexistent/brimel/file.xml",
         "We could not open the specified file.\nPlease check that the file exists."},
        {empty, "We could not open the specified file.\nThe file is empty."},
        {huge, "We could not open the specified file.\nThe file is larger than 256 MB, too large to be a "
               "vault file."},
        {folder, "We could not open the specified file.\nPlease check that it is a file you may read."},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.path);
        ScriptedHost host(Email, Password, test.path);
        host.Open();
        // ASSERT ends the test here if the count is wrong, since the lines below index the first
        // message.
        ASSERT_EQ(host.m_messages.size(), 1u);
        EXPECT_EQ(host.m_messages[0].caption, "Failed to open file");
        EXPECT_EQ(host.m_messages[0].text, test.text);
        EXPECT_EQ(host.m_messages[0].style, wxOK | wxICON_ERROR);
    }
}

// A name made under another coding is the file system's bytes, and opens like any other.
TEST_F(LocalDataTest, FileWhoseNameIsNotUtf8Opens)
{
    const std::string key = KeyAt(500);
    const wxString plainName =
        WriteFile("latin.xml", "iterations=500;" + Cipher(key, BlobText(Blob(key, Email))));
    // E9 begins a three-byte sequence in UTF-8, but a dot follows it, so this name is not valid
    // UTF-8. The file is made under a plain name first and then renamed by its raw bytes.
    const std::string bytes = FileSystemPath(wxPathOnly(plainName)) + "/caf\xe9.xml";
    ASSERT_EQ(::rename(plainName.utf8_str(), bytes.c_str()), 0);
    const wxString path = PathFromFileSystem(bytes.c_str());
    ASSERT_FALSE(path.empty());
    // The path must turn back into exactly the same bytes, or opening it would look for another
    // file.
    EXPECT_EQ(FileSystemPath(path), bytes);
    ScriptedHost host(Email, Password, path);
    host.Open();
    EXPECT_EQ(host.Outcome(), "handover");
}

// Ties the reader to the parser: what is handed over is still the blob text, with its address
// encrypted, and ParseXml must accept it with the key the file was made under.
TEST_F(LocalDataTest, HandedOverExportParsesIntoAVault)
{
    const std::string key = KeyAt(500);
    const wxString path = WriteFile("parse.xml", "iterations=500;" + Cipher(key, BlobText(Blob(key, Email))));
    ScriptedHost host(Email, Password, path);
    host.Open();
    ASSERT_EQ(host.Outcome(), "handover");
    Vault vault;
    EXPECT_TRUE(ParseXml(host.m_handovers[0], key, vault));
}

TEST_F(LocalDataTest, CbcTextExportOpens)
{
    const std::string key = KeyAt(500);
    // CBC is on only while the text is made. It is off again before the file is opened, so the
    // reader has to recognise the form from the text itself.
    SetCbcModeSource([] { return true; });
    const std::string cipher = Cipher(key, Declaration + XmlBody());
    SetCbcModeSource(nullptr);
    // Without the "!" the text would not be in CBC form, and the test would pass without proving
    // anything about it.
    ASSERT_EQ(cipher.substr(0, 1), "!");
    Check({"cbc text", WriteFile("cbc.xml", "iterations=500;" + cipher), 500, Password, "handover",
           Declaration + XmlBody(), 0, 500});
}

// Counts that would freeze the program (or that are no counts at all) never reach the key derivation.
TEST_F(LocalDataTest, PrefixCountsOutsideTheAcceptedRangeAreRefused)
{
    // The body opens at 500, which is also the count in force, so a reader that merely skipped a
    // bad prefix would succeed here. The expected failure shows that the prefix spoils the whole
    // file. 10000001 is one above the limit, and the twenty nines do not fit in 64 bits.
    const std::string key = KeyAt(500);
    const std::string body = Cipher(key, BlobText(Blob(key, Email)));
    const std::vector<std::string> refused = {"iterations=0;",        "iterations=-3;",
                                              "iterations=10000001;", "iterations=99999999999999999999;",
                                              "iterations=;",         "iterations=abc;"};
    for (const std::string& prefix : refused)
        Check({prefix, WriteFile("refused.xml", prefix + body), 500, Password, DecryptionFailed, "", 0, 500});
    // Read like the C library's conversion: a sign and leading blanks are part of the number.
    Check({"signed count", WriteFile("signed.xml", "iterations= +500;" + body), 500, Password, "handover",
           BlobText(Blob(key, Email)), 0, 500});
    // Keeps the limit in step with the 10000001 case above; a higher limit would let that count
    // through to a very slow derivation.
    EXPECT_EQ(MaxFileIterations, 10'000'000);
}

// A file whose layers name different counts opens again once per count, then fails.
TEST_F(LocalDataTest, FileThatKeepsDisagreeingOpensAgainOncePerCount)
{
    // Starting at 500, the outer prefix names 5000: first reopening. At 5000 the outer layer
    // decrypts and the inner prefix names 700: second reopening. At 700 the outer prefix asks for
    // 5000 again, which was already tried, so the reader gives up with 700 in force.
    const std::string key700 = KeyAt(700), key5000 = KeyAt(5000);
    const std::string inner = "iterations=700;" + Cipher(key700, BlobText(Blob(key700, Email)));
    const wxString path = WriteFile("pingpong.xml", "iterations=5000;" + Cipher(key5000, inner));
    Check({"ping-pong", path, 500, Password, DecryptionFailed, "", 2, 700});

    // The record of counts belongs to one Open: the next Open of a good file may open again.
    const std::string key500 = KeyAt(500);
    const wxString good =
        WriteFile("good5000.xml", "iterations=5000;" + Cipher(key5000, BlobText(Blob(key5000, Email))));
    // Check sets the count back to 500, so both runs need the step to 5000. If counts tried in an
    // earlier Open were remembered, these would fail.
    Check({"after ping-pong", good, 500, Password, "handover", BlobText(Blob(key5000, Email)), 1, 5000});
    Check({"again", good, 500, Password, "handover", BlobText(Blob(key5000, Email)), 1, 5000});
}

// Only the beginning of the data decides, in its exact case and from the first byte: a leading
// blank, "kvb64" or a cut-off "<respons" is refused with the same message as a wrong password.
TEST_F(LocalDataTest, HandOverAcceptsOnlyVaultData)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"<?xml version", true}, {"<response>", true}, {"KVB64AAAA", true},          {"", false},
        {"<respons", false},     {" <?xml", false},    {"type=other\ndata=", false}, {"kvb64", false}};
    for (const auto& [data, accepted] : cases)
    {
        SCOPED_TRACE(data);
        ScriptedHost host(Email, Password, "");
        HandOver(host, SecureString(data));
        EXPECT_EQ(host.Outcome(), accepted ? "handover" : DecryptionFailed);
    }
}

TEST_F(LocalDataTest, UnprotectTextGivesTextUpToTheFirstZeroOrNothing)
{
    // The 23 bytes are 15 for the prefix, 3 for "abc", the zero and 4 for "tail". The length is
    // given so that the bytes after the zero are protected as well and must be dropped on the way
    // back.
    const std::string plain("iterations=500;abc\0tail", 23);
    EXPECT_EQ(UnprotectText(SecureString(ProtectedText(plain, DataProtection::CurrentScope()))),
              SecureString("iterations=500;abc"));
    EXPECT_TRUE(UnprotectText(SecureString(ProtectedText(plain, OtherUser()))).empty());
    // These bytes unprotect correctly, but FF and FE never occur in UTF-8, so the result is not
    // text and comes back empty.
    EXPECT_TRUE(
        UnprotectText(SecureString(ProtectedText("\xff\xfe bad", DataProtection::CurrentScope()))).empty());
    EXPECT_TRUE(UnprotectText(SecureString()).empty());
    EXPECT_TRUE(UnprotectText(SecureString("not base64 at all")).empty());
}
