#include "platform/DataProtection.h"
#include "platform/DesktopKeyring.h"
#include "session/RememberPassword.h"
#include "session/SettingsStore.h"

#include "support/ProgramRunner.h"
#include "support/RecordingPrompts.h"
#include "support/TestHome.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using State = DataProtection::KeyState;

const std::string Text = "dbrememberpass_KVSEP_1_KVNL_\n";

std::string FileBytes(const wxString& path)
{
    std::ifstream file(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Exists(const wxString& path)
{
    struct stat status
    {
    };
    return ::stat(path.utf8_str(), &status) == 0;
}

std::string Plain(const SecureBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

DataProtection::Scope ScopeIn(const wxString& folder)
{
    DataProtection::Scope scope;
    scope.secretFolder = folder;
    scope.userId = static_cast<unsigned long>(::getuid());
    scope.machineId = "0123456789abcdef0123456789abcdef";
    return scope;
}

bool Protect(const DataProtection& protection, std::vector<unsigned char>& blob)
{
    return protection.Protect(reinterpret_cast<const unsigned char*>(Text.data()), Text.size(), blob);
}

// Runs `work` on a thread and waits for it with a generous bound, so that a hanging keyring call fails
// the test instead of stalling it.
template <typename Work> auto Bounded(Work work)
{
    auto pending = std::async(std::launch::async, work);
    EXPECT_EQ(pending.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    return pending.get();
}

// A call on the private session bus; null (with a failure) when it fails.
GVariant* CallBus(const char* name, const char* path, const char* interface, const char* method,
                  GVariant* parameters)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    GVariant* reply = nullptr;
    if (bus != nullptr)
        reply = g_dbus_connection_call_sync(bus, name, path, interface, method, parameters, nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, 30000, nullptr, &error);
    if (error != nullptr)
    {
        ADD_FAILURE() << method << ": " << error->message;
        g_error_free(error);
    }
    if (bus != nullptr)
        g_object_unref(bus);
    return reply;
}

const char* const LoginCollection = "/org/freedesktop/secrets/collection/login";

// Locks the login collection, as the desktop does when the screen locks or the person asks.
void LockLoginCollection()
{
    const char* collections[] = {LoginCollection};
    GVariant* reply =
        CallBus("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                "Lock", g_variant_new("(@ao)", g_variant_new_objv(collections, 1)));
    if (reply != nullptr)
        g_variant_unref(reply);
}

// The default collection's path, or empty when the keyring does not answer. Never starts a daemon:
// while one replaces another, the bus would otherwise start a third of its own.
std::string DefaultCollection()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    GVariant* reply = nullptr;
    if (bus != nullptr)
        reply = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                            "org.freedesktop.Secret.Service", "ReadAlias",
                                            g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"),
                                            G_DBUS_CALL_FLAGS_NO_AUTO_START, 30000, nullptr, &error);
    std::string path;
    if (reply != nullptr)
    {
        const char* text = nullptr;
        g_variant_get(reply, "(&o)", &text);
        path = text;
        g_variant_unref(reply);
    }
    if (error != nullptr)
        g_error_free(error);
    if (bus != nullptr)
        g_object_unref(bus);
    return path;
}

// Puts a new keyring daemon, reading its keyrings from `dataHome`, in the place of the running one
// (unlocking the login collection with `password` when one is given), and waits until it answers
// with `expectedDefault` as its default collection.
bool ReplaceKeyringDaemon(const std::string& dataHome, const std::string& password,
                          const std::string& expectedDefault)
{
    const std::string savedDataHome = std::getenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    std::vector<std::string> command = {"gnome-keyring-daemon", "--replace", "--components=secrets"};
    if (!password.empty())
        command.push_back("--unlock");
    ProgramResult result = RunCapture(
        command, password, ProgramOptions().SearchPath().WithErrors(ProgramOptions::Errors::Merged));
    ::setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
    EXPECT_EQ(result.exit, 0) << result.output;
    for (int round = 0; round < 600; ++round)
    {
        if (DefaultCollection() == expectedDefault)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The process that owns the Secret Service's name.
pid_t KeyringDaemon()
{
    GVariant* reply = CallBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"));
    guint32 pid = 0;
    if (reply != nullptr)
    {
        g_variant_get(reply, "(u)", &pid);
        g_variant_unref(reply);
    }
    return static_cast<pid_t>(pid);
}

// Every test here runs on the private bus of with-keyring.sh (ctest starts it so), never on a desktop's.
class KeyringTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        const char* privateBus = std::getenv("BRIMEL_TEST_KEYRING_BUS");
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(privateBus != nullptr && bus != nullptr && std::string(privateBus) == bus)
            << "run through tests/unit/keyring/with-keyring.sh, as ctest does";
        ::unsetenv("BRIMEL_KEYRING");
        DataProtection::ForgetKeyringAnswers();
    }

    void TearDown() override
    {
        ::setenv("BRIMEL_KEYRING", "off", 1);
        DataProtection::ForgetKeyringAnswers();
    }
};

TEST_F(KeyringTest, TheKeyIsMadeInTheKeyringAndReadByTheNextProcess)
{
    const wxString folder = TestHome::NewFolder("made") + "/brimel";
    DataProtection protection(ScopeIn(folder));
    EXPECT_EQ(protection.State(), State::Keyring);
    std::vector<unsigned char> blob;
    ASSERT_TRUE(Protect(protection, blob));
    SecureBytes plain;
    ASSERT_TRUE(protection.Unprotect(blob.data(), blob.size(), plain));
    EXPECT_EQ(Plain(plain), Text);
    EXPECT_FALSE(Exists(protection.SecretPath()));

    // The keyring itself holds the secret, and a process starting now reads the same one.
    SecureBytes stored;
    EXPECT_EQ(DesktopKeyring(folder, ::getuid()).Lookup(stored), DesktopKeyring::Answer::Available);
    EXPECT_EQ(stored.size(), 32u);
    DataProtection::ForgetKeyringAnswers();
    ASSERT_TRUE(DataProtection(ScopeIn(folder)).Unprotect(blob.data(), blob.size(), plain));
    EXPECT_EQ(Plain(plain), Text);

    // Another folder has a secret of its own, as its key file had; unprotecting alone makes none.
    const wxString otherFolder = TestHome::NewFolder("other") + "/brimel";
    DataProtection other(ScopeIn(otherFolder));
    EXPECT_FALSE(other.Unprotect(blob.data(), blob.size(), plain));
    EXPECT_EQ(DesktopKeyring(otherFolder, ::getuid()).Lookup(stored), DesktopKeyring::Answer::Available);
    EXPECT_TRUE(stored.empty());
    std::vector<unsigned char> otherBlob;
    ASSERT_TRUE(Protect(other, otherBlob));
    EXPECT_FALSE(other.Unprotect(blob.data(), blob.size(), plain));
    EXPECT_FALSE(Exists(other.SecretPath()));
}

TEST_F(KeyringTest, AnExistingKeyFileMovesIntoTheKeyring)
{
    const wxString folder = TestHome::NewFolder("moved") + "/brimel";
    // Settings written before the keyring was used: the secret is in the key file.
    ::setenv("BRIMEL_KEYRING", "off", 1);
    DataProtection before(ScopeIn(folder));
    std::vector<unsigned char> blob;
    ASSERT_TRUE(Protect(before, blob));
    ASSERT_EQ(before.State(), State::KeyFile);
    const std::string fileSecret = FileBytes(before.SecretPath());
    ASSERT_EQ(fileSecret.size(), 32u);

    ::unsetenv("BRIMEL_KEYRING");
    DataProtection::ForgetKeyringAnswers();
    DataProtection after(ScopeIn(folder));
    SecureBytes plain;
    ASSERT_TRUE(after.Unprotect(blob.data(), blob.size(), plain));
    EXPECT_EQ(Plain(plain), Text);
    EXPECT_EQ(after.State(), State::Keyring);
    EXPECT_FALSE(Exists(after.SecretPath()));
    SecureBytes stored;
    EXPECT_EQ(DesktopKeyring(folder, ::getuid()).Lookup(stored), DesktopKeyring::Answer::Available);
    EXPECT_EQ(Plain(stored), fileSecret);

    // A key file found beside the keyring's item is left alone; the item wins.
    const std::string stray(32, 'x');
    std::ofstream(after.SecretPath().utf8_string(), std::ios::binary) << stray;
    ASSERT_EQ(::chmod(after.SecretPath().utf8_str(), 0600), 0);
    DataProtection::ForgetKeyringAnswers();
    ASSERT_TRUE(DataProtection(ScopeIn(folder)).Unprotect(blob.data(), blob.size(), plain));
    EXPECT_EQ(Plain(plain), Text);
    EXPECT_EQ(FileBytes(after.SecretPath()), stray);
}

TEST_F(KeyringTest, WithoutASessionBusTheKeyFileIsUsedAsBefore)
{
    const std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    DataProtection protection(ScopeIn(TestHome::NewFolder("nobus") + "/brimel"));
    EXPECT_EQ(protection.State(), State::KeyFile);
    std::vector<unsigned char> blob;
    EXPECT_TRUE(Protect(protection, blob));
    struct stat status
    {
    };
    EXPECT_EQ(::stat(protection.SecretPath().utf8_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    SecureBytes plain;
    EXPECT_TRUE(protection.Unprotect(blob.data(), blob.size(), plain));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

TEST_F(KeyringTest, AKeyringThatDoesNotAnswerIsRefusedWithinTheDeadline)
{
    const pid_t daemon = KeyringDaemon();
    ASSERT_GT(daemon, 0);
    DataProtection::Scope scope = ScopeIn(TestHome::NewFolder("silent") + "/brimel");
    scope.keyringDeadline = std::chrono::seconds(1);
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    State state = Bounded([&scope] { return DataProtection(scope).State(); });
    ::kill(daemon, SIGCONT);
    EXPECT_EQ(state, State::Refused);
    EXPECT_FALSE(Exists(DataProtection(scope).SecretPath()));
}

// Near the end, since the login collection stays locked for the rest of the process.
TEST_F(KeyringTest, ALockedKeyringIsRefusedAndNothingIsLost)
{
    const std::string dataHome = std::getenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", TestHome::NewFolder("data").utf8_str(), 1);
    const wxString settingsPath = TestHome::NewFolder("settings") + "/kvbrimelsettings.txt";
    SettingsStore store(settingsPath);
    store.Add("dbrememberemail", "kept@example.test");
    ASSERT_TRUE(store.Save());
    ASSERT_EQ(DataProtection().State(), State::Keyring);
    const std::string savedSettings = FileBytes(settingsPath);

    // A key file elsewhere that has not moved into the keyring yet.
    const wxString fileFolder = TestHome::NewFolder("unmoved") + "/brimel";
    ::setenv("BRIMEL_KEYRING", "off", 1);
    std::vector<unsigned char> fileBlob;
    ASSERT_TRUE(Protect(DataProtection(ScopeIn(fileFolder)), fileBlob));
    ::unsetenv("BRIMEL_KEYRING");

    LockLoginCollection();
    DataProtection::ForgetKeyringAnswers();
    EXPECT_EQ(Bounded([] { return DataProtection().State(); }), State::Refused);
    std::vector<unsigned char> blob;
    EXPECT_FALSE(Protect(DataProtection(), blob));
    SettingsStore reloaded(settingsPath);
    reloaded.Load();
    EXPECT_FALSE(reloaded.Has("dbrememberemail"));
    reloaded.Add("dbsearchhistory", "typed");
    EXPECT_FALSE(reloaded.Save());
    EXPECT_EQ(FileBytes(settingsPath), savedSettings);
    EXPECT_FALSE(Exists(DataProtection().SecretPath()));

    // Remembering a password is refused, with the reason.
    RecordingPrompts& prompts = RecordingPrompts::Installed();
    prompts.Clear();
    EXPECT_FALSE(ConfirmRememberPassword(DataProtection().State()));
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Messages()[0].text.Contains("keyring is locked"));
    prompts.Clear();

    // The key file could not move into the locked keyring: it stays and keeps working.
    DataProtection fileOnly(ScopeIn(fileFolder));
    EXPECT_EQ(fileOnly.State(), State::KeyFile);
    SecureBytes plain;
    EXPECT_TRUE(fileOnly.Unprotect(fileBlob.data(), fileBlob.size(), plain));
    EXPECT_EQ(Plain(plain), Text);
    EXPECT_TRUE(Exists(fileOnly.SecretPath()));
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
}

// Last, since it replaces the keyring daemon (and puts one like the first back at the end).
TEST_F(KeyringTest, AKeyringNeverSetUpLeavesTheSecretInTheKeyFile)
{
    const char* keyringData = std::getenv("BRIMEL_TEST_KEYRING_DATA");
    const char* password = std::getenv("BRIMEL_TEST_KEYRING_PASSWORD");
    ASSERT_TRUE(keyringData != nullptr && password != nullptr);
    // A keyring daemon without any keyring: no default collection to keep a secret in, and so nothing
    // of ours can be in it either.
    ASSERT_TRUE(ReplaceKeyringDaemon(TestHome::NewFolder("nokeyrings").utf8_string(), "", "/"));
    DataProtection protection(ScopeIn(TestHome::NewFolder("neverset") + "/brimel"));
    EXPECT_EQ(protection.State(), State::KeyFile);
    std::vector<unsigned char> blob;
    EXPECT_TRUE(Protect(protection, blob));
    EXPECT_TRUE(Exists(protection.SecretPath()));
    SecureBytes plain;
    EXPECT_TRUE(protection.Unprotect(blob.data(), blob.size(), plain));
    EXPECT_TRUE(ReplaceKeyringDaemon(keyringData, password, LoginCollection));
}
} // namespace
