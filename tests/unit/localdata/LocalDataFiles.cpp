/*
 * Builds the input files for the local data tests layer by layer. KeyAt gives a key, Cipher or
 * Blob encrypts under it, BlobText and ProtectedText add the outer coding, and WriteFile or
 * WriteCache puts the result on disk. All files go into one folder shared by the whole test run,
 * so writing a name again replaces the earlier file.
 */
#include "LocalDataFiles.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "support/TestHome.h"
#include "vault/BlobWriter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

namespace LocalFiles
{
const wxString Email = "someone@example.com";
const wxString Password = "correct horse";
const wxString WrongPassword = "correct horsf";
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

namespace
{
const wxString& Folder()
{
    // Made on the first call and kept for the process, so paths returned earlier stay usable.
    static const wxString folder = TestHome::NewFolder("localdata-files");
    return folder;
}
} // namespace

std::string KeyAt(std::int32_t count, const wxString& password)
{
    // DeriveKeyHex takes no count and uses the process-wide one, so it is swapped in around the
    // call. Without restoring it, building a file would change the count the test then opens with.
    const std::int32_t saved = IterationCount();
    SetIterationCount(count);
    const std::string key = DeriveKeyHex(Email, password).utf8_string();
    SetIterationCount(saved);
    return key;
}

std::string Cipher(const std::string& key, const std::string& plain)
{
    // Encrypt follows the CBC mode source in force, so a test that sets one gets CBC text from
    // this same call.
    return Encrypt(key, plain);
}

std::string XmlBody()
{
    return "<response><accounts cbc=\"0\"></accounts></response>";
}

std::string Blob(const std::string& key, const wxString& address)
{
    BlobWriter blob;
    blob.Chunk("KVAV", "5");
    blob.Chunk("ENCU", Encrypt(key, address.utf8_string()));
    return std::string(blob.View());
}

std::string BlobText(const std::string& blob)
{
    return "KVB64" + Base64Encode(blob);
}

std::string ProtectedText(const std::string& plain, const DataProtection::Scope& scope)
{
    std::vector<unsigned char> blob;
    // EXPECT only records a failure, so a failed Protect still returns the base64 of whatever is
    // in the blob.
    EXPECT_TRUE(DataProtection(scope).Protect(reinterpret_cast<const unsigned char*>(plain.data()),
                                              plain.size(), blob));
    return Base64Encode(std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
}

DataProtection::Scope OtherUser()
{
    DataProtection::Scope scope = DataProtection::CurrentScope();
    // The secret folder, user id and machine id all differ from the current scope.
    scope.secretFolder = TestHome::NewFolder("other-user-secret");
    scope.userId += 1;
    scope.machineId = "another machine";
    return scope;
}

wxString WriteFile(const wxString& name, const std::string& bytes)
{
    const wxString path = Folder() + "/" + name;
    std::ofstream out(path.utf8_string(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good());
    return path;
}

wxString WriteCache(const wxString& name, const std::vector<CacheRow>& rows)
{
    const wxString path = Folder() + "/" + name;
    // A database left under this name would make "create table" fail, as the table would already
    // exist.
    std::remove(path.utf8_string().c_str());
    sqlite3* database = nullptr;
    EXPECT_EQ(sqlite3_open(path.utf8_str(), &database), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(database, "create table KorvatinData (data text, username_hash text, type text)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const CacheRow& row : rows)
    {
        sqlite3_stmt* insert = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(database, "insert into KorvatinData values (?1, ?2, ?3)", -1, &insert,
                                     nullptr),
                  SQLITE_OK);
        // Sizes are passed so that zero bytes in the data are kept, and SQLITE_TRANSIENT makes
        // SQLite take its own copy. Parameter numbers start at 1.
        sqlite3_bind_text(insert, 1, row.data.data(), static_cast<int>(row.data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, row.usernameHash.data(), static_cast<int>(row.usernameHash.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, row.type.data(), static_cast<int>(row.type.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // Each statement is finalized before the close, because sqlite3_close refuses a database
        // with open statements.
        sqlite3_finalize(insert);
    }
    sqlite3_close(database);
    return path;
}
} // namespace LocalFiles
