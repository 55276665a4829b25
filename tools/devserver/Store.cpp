/*
 * Keeps accounts, entries, folders, sessions and reports in one SQLite database, with each query
 * written as a short-lived Statement that is prepared, bound left to right, stepped and finalised
 * within one method. Open must succeed before other calls, since they all work on the handle it
 * sets. Errors are not returned by most methods: they set the shared m_failed flag, and the result
 * then looks like "no row", 0 or a shortened list. A Transaction clears that flag at its start and
 * looks at it in Commit, so a group of writes is kept as a whole or rolled back. Lists of forms
 * are flattened to text on the way in and parsed again on the way out.
 */
#include "Store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Run on each Open, so the tables are created only when absent; a column added here does not reach
// a table that already exists. AUTOINCREMENT keeps the ids of deleted entries and reports from
// being given out again. blockeduntil and gridchallenge have defaults because AddAccount does not
// supply them.
const char* const schema = R"SQL(
PRAGMA journal_mode = WAL;
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE, iterations INTEGER NOT NULL, form TEXT NOT NULL,
  cbc INTEGER NOT NULL, version TEXT NOT NULL, salt TEXT NOT NULL, verifier TEXT NOT NULL,
  prik TEXT NOT NULL, publickey TEXT NOT NULL, iprestricted INTEGER NOT NULL, factor TEXT NOT NULL,
  yubikeyidentity TEXT NOT NULL, yubikeyoffline INTEGER NOT NULL, totpsecret TEXT NOT NULL,
  mirelosecret TEXT NOT NULL, mirelooffline INTEGER NOT NULL, mirelopassword TEXT NOT NULL,
  otpkey TEXT NOT NULL, grid TEXT NOT NULL, securityprompts TEXT NOT NULL,
  blockeduntil INTEGER NOT NULL DEFAULT 0, gridchallenge TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS failures (account INTEGER NOT NULL, at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS folders (id TEXT PRIMARY KEY, namecipher TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS members (folder TEXT NOT NULL, account INTEGER NOT NULL, encryptedkey TEXT NOT NULL,
  readonly INTEGER NOT NULL, fullaccess INTEGER NOT NULL, PRIMARY KEY (folder, account));
CREATE TABLE IF NOT EXISTS entries (id INTEGER PRIMARY KEY AUTOINCREMENT, account INTEGER NOT NULL,
  folder TEXT NOT NULL, application INTEGER NOT NULL, attributes TEXT NOT NULL, fields TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, account INTEGER NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT NULL,
  peer TEXT NOT NULL, fields TEXT NOT NULL);
)SQL";

// The order is a contract with AccountFields, because ReadAccount reads by position: id is column
// 0, email column 1 and securityprompts column 20.
const char* const accountColumns =
    "id, email, iterations, form, cbc, version, salt, verifier, prik, publickey, iprestricted, factor, "
    "yubikeyidentity, yubikeyoffline, totpsecret, mirelosecret, mirelooffline, mirelopassword, otpkey, grid, "
    "securityprompts";

// Stores a list of forms in one text column, one encoded form per line. The newline works as
// separator only as long as EncodeForm puts no raw newline into its output.
std::string JoinFields(const std::vector<Form>& fields)
{
    std::string out;
    for (const Form& field : fields)
    {
        if (!out.empty())
            out += '\n';
        out += EncodeForm(field);
    }
    return out;
}

// Reverses JoinFields. For "a=1\nb=2" the first piece ends at 3 and the next starts at 4; no
// further newline is found, so the second piece runs to the end at 7, start becomes 8 and the loop
// stops. Empty text gives an empty list.
std::vector<Form> SplitFields(const std::string& text)
{
    std::vector<Form> fields;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // A line that ParseForm rejects is left out, and the rest are still returned.
        if (auto field = ParseForm(std::string_view(text).substr(start, end - start)))
            fields.push_back(std::move(*field));
        start = end + 1;
    }
    return fields;
}
} // namespace

// One prepared statement; binding and stepping failures mark the store failed.
class Store::Statement
{
  public:
    // The SQL text is compiled here and need not outlive the constructor, which lets callers pass
    // the c_str() of a temporary. After a failed prepare the statement stays null, and Bind and
    // Step then do nothing.
    Statement(Store& store, const char* sql) : m_store(store)
    {
        if (sqlite3_prepare_v2(store.m_db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            store.Fail("prepare");
    }
    // Finalising a null statement is harmless, so a failed prepare needs no special case.
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(const std::string& text)
    {
        // SQLite numbers parameters from 1, hence the increment before use: the first Bind fills
        // the first "?". SQLITE_TRANSIENT makes SQLite copy the text, which matters because
        // callers bind temporaries such as the result of EncodeForm that are gone before Step.
        if (m_statement && sqlite3_bind_text(m_statement, ++m_index, text.data(),
                                             static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            m_store.Fail("bind");
        return *this;
    }
    Statement& Bind(std::int64_t number)
    {
        if (m_statement && sqlite3_bind_int64(m_statement, ++m_index, number) != SQLITE_OK)
            m_store.Fail("bind");
        return *this;
    }
    // Without this overload an int argument would be ambiguous between the 64-bit and the bool
    // version.
    Statement& Bind(int number) { return Bind(std::int64_t(number)); }
    // Flags are stored as 1 or 0. A string literal would also land here, since a pointer converts
    // to bool before it converts to std::string, so pass text as std::string.
    Statement& Bind(bool flag) { return Bind(std::int64_t(flag ? 1 : 0)); }

    // True while a row is there.
    bool Step()
    {
        if (!m_statement)
            return false;
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        // An error ends a reading loop just as the last row does; only the failed flag tells a
        // complete list from one cut short.
        if (rc != SQLITE_DONE)
            m_store.Fail("step");
        return false;
    }
    std::string Text(int column)
    {
        // Columns count from 0, unlike parameters. The pointer is good only until the next step or
        // finalise, so the text is copied, by byte count rather than up to a NUL. A NULL column
        // reads as empty text.
        const unsigned char* text = sqlite3_column_text(m_statement, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                    : std::string();
    }
    std::int64_t Number(int column) { return sqlite3_column_int64(m_statement, column); }
    // The Read overloads let ReadAccount pick the conversion from the type of the field it fills.
    void Read(int column, std::string& text) { text = Text(column); }
    void Read(int column, int& number) { number = static_cast<int>(Number(column)); }
    void Read(int column, bool& flag) { flag = Number(column) != 0; }

  private:
    Store& m_store;
    sqlite3_stmt* m_statement = nullptr;
    int m_index = 0;
};

Store::~Store()
{
    // Statements are locals of the methods that use them, so none is still open here;
    // sqlite3_close would refuse to close the handle otherwise.
    if (m_db)
        sqlite3_close(m_db);
}

void Store::Fail(const char* what)
{
    // Only the first failure since the flag was last cleared is printed, because later ones are
    // often just its consequences.
    if (!m_failed)
        std::fprintf(stderr, "korvatin-devserver: database %s failed: %s\n", what, sqlite3_errmsg(m_db));
    m_failed = true;
}

bool Store::Execute(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // The message is SQLite's allocation and has to be freed here; Fail takes its text from the
    // connection instead.
    sqlite3_free(message);
    Fail("statement");
    return false;
}

bool Store::Open(const std::string& path, std::string& error)
{
    // The file holds account secrets: created for the owner only, never through a symbolic link.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    ::close(fd);
    // The descriptor is closed before SQLite opens the file, because closing any descriptor of a
    // file drops the POSIX locks the process holds on it, SQLite's included.
    if (sqlite3_open_v2(path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK)
    {
        // SQLite normally hands back a handle even when opening fails, and that handle carries the
        // message; it is null only when memory ran out. The destructor closes a handle left by a
        // failed open.
        error = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        return false;
    }
    // Waits up to 10 seconds for another connection's lock. It is set before the schema runs,
    // since that may already have to wait.
    sqlite3_busy_timeout(m_db, 10000);
    if (!Execute(schema))
    {
        error = sqlite3_errmsg(m_db);
        return false;
    }
    m_failed = false;
    return true;
}

Store::Transaction::Transaction(Store& store) : m_store(store)
{
    // Failures from before this transaction must not make its Commit roll back. The flag is
    // cleared before BEGIN so that a failing BEGIN can set it again.
    m_store.m_failed = false;
    // IMMEDIATE takes the write lock at once, so a read followed by a write cannot be overtaken by
    // another writer in between. Transactions do not nest: an inner BEGIN fails and marks the
    // store failed, which makes the outer Commit roll back.
    m_open = m_store.Execute("BEGIN IMMEDIATE");
}

Store::Transaction::~Transaction()
{
    // Reached with m_open set when the scope is left without Commit, for example by an early
    // return or an exception. It bypasses Execute so that an error here does not set the failed
    // flag.
    if (m_open)
        sqlite3_exec(m_store.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Store::Transaction::Commit()
{
    if (!m_open)
        return false;
    // Cleared first so that the destructor leaves the transaction alone after either outcome
    // below.
    m_open = false;
    if (m_store.m_failed)
    {
        sqlite3_exec(m_store.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return m_store.Execute("COMMIT");
}

namespace
{
// The account's fields after the id, in the order of the columns in accountColumns and in the INSERT.
template <typename Record, typename Visit> void AccountFields(Record& a, Visit visit)
{
    // A new account field needs a visit at the same position as its column in the table,
    // accountColumns and the INSERT, plus one more placeholder. Record is deduced as const when
    // binding and as non-const when reading, so one list serves both directions.
    visit(a.m_email);
    visit(a.m_iterations);
    visit(a.m_form);
    visit(a.m_cbc);
    visit(a.m_version);
    visit(a.m_salt);
    visit(a.m_verifier);
    visit(a.m_prik);
    visit(a.m_publicKey);
    visit(a.m_ipRestricted);
    visit(a.m_factor);
    visit(a.m_yubikeyIdentity);
    visit(a.m_yubikeyOffline);
    visit(a.m_totpSecret);
    visit(a.m_mireloSecret);
    visit(a.m_mireloOffline);
    visit(a.m_mireloPassword);
    visit(a.m_otpKey);
    visit(a.m_grid);
    visit(a.m_securityPrompts);
}

// Statement is a private class of Store and cannot be named here, so the type is deduced. The
// caller must have had a true Step.
template <typename Statement> AccountRecord ReadAccount(Statement& s)
{
    AccountRecord a;
    a.m_id = s.Number(0);
    int column = 1;
    // Starts at 1 because column 0, the id, is not among the visited fields.
    AccountFields(a, [&](auto& field) { s.Read(column++, field); });
    return a;
}

// Expects the six columns in the order both entry queries select them. Attributes that do not
// parse become an empty form, so the entry still appears with its id and folder.
template <typename Statement> EntryRecord ReadEntry(Statement& s)
{
    EntryRecord e;
    e.m_id = s.Number(0);
    e.m_account = s.Number(1);
    e.m_folder = s.Text(2);
    e.m_application = s.Number(3) != 0;
    e.m_attributes = ParseForm(s.Text(4)).value_or(Form());
    e.m_fields = SplitFields(s.Text(5));
    return e;
}
} // namespace

std::optional<AccountRecord> Store::FindAccount(const std::string& email)
{
    Statement s(*this, (std::string("SELECT ") + accountColumns + " FROM accounts WHERE email = ?").c_str());
    s.Bind(email);
    // No such account and a failed query both give nullopt; Failed() tells them apart.
    if (!s.Step())
        return std::nullopt;
    return ReadAccount(s);
}

std::optional<AccountRecord> Store::FindAccount(std::int64_t id)
{
    Statement s(*this, (std::string("SELECT ") + accountColumns + " FROM accounts WHERE id = ?").c_str());
    s.Bind(id);
    if (!s.Step())
        return std::nullopt;
    return ReadAccount(s);
}

// Ignores m_id, as SQLite assigns the id. An email already present breaks the UNIQUE rule, which
// marks the store failed and gives 0.
std::int64_t Store::AddAccount(const AccountRecord& a)
{
    Statement s(*this,
                "INSERT INTO accounts (email, iterations, form, cbc, version, salt, verifier, prik, "
                "publickey, iprestricted, factor, yubikeyidentity, yubikeyoffline, totpsecret, mirelosecret, "
                "mirelooffline, mirelopassword, otpkey, grid, securityprompts) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    AccountFields(a, [&s](const auto& field) { s.Bind(field); });
    s.Step();
    // An earlier failure in the same transaction also gives 0, which fits, since Commit will roll
    // this row back too.
    return m_failed ? 0 : sqlite3_last_insert_rowid(m_db);
}

std::int64_t Store::BlockedUntil(std::int64_t account)
{
    Statement s(*this, "SELECT blockeduntil FROM accounts WHERE id = ?");
    s.Bind(account);
    // An unknown account gives 0, the same as the column's default for one that was never blocked.
    return s.Step() ? s.Number(0) : 0;
}

void Store::SetBlockedUntil(std::int64_t account, std::int64_t until)
{
    Statement s(*this, "UPDATE accounts SET blockeduntil = ? WHERE id = ?");
    s.Bind(until).Bind(account);
    s.Step();
}

void Store::AddFailure(std::int64_t account, std::int64_t at)
{
    Statement s(*this, "INSERT INTO failures (account, at) VALUES (?, ?)");
    s.Bind(account).Bind(at);
    s.Step();
}

int Store::CountFailuresSince(std::int64_t account, std::int64_t since)
{
    // The bound is exclusive: with since = 1000, failures at 1000 and 1001 count as 1.
    Statement s(*this, "SELECT COUNT(*) FROM failures WHERE account = ? AND at > ?");
    s.Bind(account).Bind(since);
    return s.Step() ? static_cast<int>(s.Number(0)) : 0;
}

void Store::ClearFailures(std::int64_t account)
{
    Statement s(*this, "DELETE FROM failures WHERE account = ?");
    s.Bind(account);
    s.Step();
}

std::string Store::GridChallenge(std::int64_t account)
{
    Statement s(*this, "SELECT gridchallenge FROM accounts WHERE id = ?");
    s.Bind(account);
    return s.Step() ? s.Text(0) : std::string();
}

void Store::SetGridChallenge(std::int64_t account, const std::string& challenge)
{
    Statement s(*this, "UPDATE accounts SET gridchallenge = ? WHERE id = ?");
    s.Bind(challenge).Bind(account);
    s.Step();
}

// A repeated id violates the primary key and marks the store failed rather than replacing the
// folder.
void Store::AddFolder(const std::string& id, const std::string& nameCipher)
{
    Statement s(*this, "INSERT INTO folders (id, namecipher) VALUES (?, ?)");
    s.Bind(id).Bind(nameCipher);
    s.Step();
}

// An account can be in a folder once; a second row for the same pair fails instead of updating the
// rights.
void Store::AddMember(const std::string& folder, std::int64_t account, const std::string& encryptedKey,
                      bool readOnly, bool fullAccess)
{
    Statement s(*this, "INSERT INTO members (folder, account, encryptedkey, readonly, fullaccess) "
                       "VALUES (?, ?, ?, ?, ?)");
    s.Bind(folder).Bind(account).Bind(encryptedKey).Bind(readOnly).Bind(fullAccess);
    s.Step();
}

std::vector<Membership> Store::Memberships(std::int64_t account)
{
    // The join leaves out memberships whose folder has no row in folders. Ordering by rowid gives
    // a stable sequence, in general the one in which members were added.
    Statement s(*this,
                "SELECT m.folder, f.namecipher, m.encryptedkey, m.readonly, m.fullaccess FROM members m "
                "JOIN folders f ON f.id = m.folder WHERE m.account = ? ORDER BY m.rowid");
    s.Bind(account);
    std::vector<Membership> out;
    while (s.Step())
        out.push_back({s.Text(0), s.Text(1), s.Text(2), s.Number(3) != 0, s.Number(4) != 0});
    return out;
}

std::optional<Membership> Store::FindMembership(std::int64_t account, const std::string& folder)
{
    // Goes through the account's whole list, so a folder that Memberships leaves out is not found
    // here either.
    for (Membership& m : Memberships(account))
        if (m.m_folder == folder)
            return m;
    return std::nullopt;
}

std::vector<EntryRecord> Store::Entries(std::int64_t account, const std::string& folder)
{
    // With an empty folder the account must match, giving only its own entries. With a folder id
    // the second condition holds for each row, so account has no effect and whoever calls must
    // have settled membership.
    Statement s(*this, "SELECT id, account, folder, application, attributes, fields FROM entries "
                       "WHERE folder = ? AND (folder <> '' OR account = ?) ORDER BY id");
    s.Bind(folder).Bind(account);
    std::vector<EntryRecord> out;
    while (s.Step())
        out.push_back(ReadEntry(s));
    return out;
}

std::optional<EntryRecord> Store::FindEntry(std::int64_t account, const std::string& folder, std::int64_t id,
                                            bool application)
{
    // Id, kind and folder must all agree, so an application's id asked for as a site entry, or an
    // entry asked for under another folder, gives nullopt. The account counts only for an empty
    // folder, as in Entries.
    Statement s(*this, "SELECT id, account, folder, application, attributes, fields FROM entries "
                       "WHERE id = ? AND application = ? AND folder = ? AND (folder <> '' OR account = ?)");
    s.Bind(id).Bind(application).Bind(folder).Bind(account);
    if (!s.Step())
        return std::nullopt;
    return ReadEntry(s);
}

std::int64_t Store::AddEntry(const EntryRecord& e)
{
    Statement s(*this, "INSERT INTO entries (account, folder, application, attributes, fields) "
                       "VALUES (?, ?, ?, ?, ?)");
    s.Bind(e.m_account)
        .Bind(e.m_folder)
        .Bind(e.m_application)
        .Bind(EncodeForm(e.m_attributes))
        .Bind(JoinFields(e.m_fields));
    s.Step();
    return m_failed ? 0 : sqlite3_last_insert_rowid(m_db);
}

// Owner, folder and kind stay as they were added; changes to them in the record are not written.
// An id that matches no row is not a failure.
void Store::UpdateEntry(const EntryRecord& e)
{
    Statement s(*this, "UPDATE entries SET attributes = ?, fields = ? WHERE id = ?");
    s.Bind(EncodeForm(e.m_attributes)).Bind(JoinFields(e.m_fields)).Bind(e.m_id);
    s.Step();
}

bool Store::DeleteEntry(std::int64_t id)
{
    Statement s(*this, "DELETE FROM entries WHERE id = ?");
    s.Bind(id);
    s.Step();
    // Counts the rows of the DELETE just run, so an unknown id gives false without marking the
    // store failed.
    return sqlite3_changes(m_db) > 0;
}

void Store::AddSession(const std::string& id, std::int64_t account, std::int64_t at)
{
    Statement s(*this, "INSERT INTO sessions (id, account, created) VALUES (?, ?, ?)");
    s.Bind(id).Bind(account).Bind(at);
    s.Step();
}

// Returns an optional so that an unknown session is not confused with an account number.
std::optional<std::int64_t> Store::SessionAccount(const std::string& id)
{
    Statement s(*this, "SELECT account FROM sessions WHERE id = ?");
    s.Bind(id);
    if (!s.Step())
        return std::nullopt;
    return s.Number(0);
}

void Store::AddReport(std::int64_t at, const std::string& peer, const Form& fields)
{
    Statement s(*this, "INSERT INTO reports (at, peer, fields) VALUES (?, ?, ?)");
    s.Bind(at).Bind(peer).Bind(EncodeForm(fields));
    s.Step();
}

std::vector<ReportRecord> Store::Reports()
{
    Statement s(*this, "SELECT id, at, peer, fields FROM reports ORDER BY id");
    std::vector<ReportRecord> out;
    while (s.Step())
        out.push_back({s.Number(0), s.Number(1), s.Text(2), ParseForm(s.Text(3)).value_or(Form())});
    // A report whose fields do not parse was kept above with an empty form, so its time and peer
    // remain visible.
    return out;
}
