#include "platform/DesktopKeyring.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace
{
using Answer = DesktopKeyring::Answer;

constexpr char SecretsName[] = "org.freedesktop.secrets";
constexpr char ItemLabel[] = "Korvatin Brimel protection key";
constexpr char Purpose[] = "data protection";
// A stored secret is hex text; anything longer than this is not ours.
constexpr gsize MaxSecretText = 1024;

const SecretSchema* Schema()
{
    static const SecretSchema schema = []
    {
        SecretSchema made{};
        made.name = "net.korvatin.Brimel.ProtectionKey";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[2] = {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

struct GObjectRelease
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

struct HashTableRelease
{
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

struct ValueRelease
{
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueRelease>;

// Cancels its GCancellable when the time is up, so that a D-Bus call waiting for an answer returns.
class Deadline
{
  public:
    explicit Deadline(std::chrono::milliseconds limit)
        : m_cancellable(g_cancellable_new()), m_end(std::chrono::steady_clock::now() + limit),
          m_timer([this] { Watch(); })
    {
    }

    ~Deadline()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_finished = true;
        }
        m_wake.notify_all();
        m_timer.join();
    }

    GCancellable* Cancellable() const { return m_cancellable.get(); }
    bool Passed() const { return g_cancellable_is_cancelled(m_cancellable.get()); }

    // What is left, for the D-Bus calls' own time-out (at least a millisecond).
    int RemainingMilliseconds() const
    {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<long long>(1, left.count()));
    }

  private:
    void Watch() noexcept
    {
        try
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_wake.wait_until(lock, m_end, [this] { return m_finished; }))
                return;
        }
        catch (...)
        {
        }
        g_cancellable_cancel(m_cancellable.get());
    }

    GObjectPtr<GCancellable> m_cancellable;
    std::chrono::steady_clock::time_point m_end;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_finished = false;
    std::thread m_timer; // last: it starts once the members it reads are made
};

// The answer for a failed call: the deadline's passing is a refusal, any other error `otherwise`.
Answer Failed(GError* error, Answer otherwise, const Deadline& deadline)
{
    bool cancelled =
        deadline.Passed() || (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED));
    if (error != nullptr)
        g_error_free(error);
    return cancelled ? Answer::Refused : otherwise;
}

// True when the session bus can be found without starting anything: without an address GLib would
// try to launch a bus of its own.
bool SessionBusKnown()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return false;
    struct stat status
    {
    };
    return ::stat((std::string(runtime) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Asks the bus itself whether the Secret Service's name has an owner, and starts it when the bus
// knows how to. Not owned and not startable: there is no service.
Answer ServiceOnBus(GDBusConnection* bus, const Deadline& deadline)
{
    auto call = [&](const char* method, GVariant* parameters, const char* replyType, GError** error)
    {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", method, parameters,
                                           G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
                                           deadline.RemainingMilliseconds(), deadline.Cancellable(), error);
    };
    GError* error = nullptr;
    GVariant* reply = call("NameHasOwner", g_variant_new("(s)", SecretsName), "(b)", &error);
    if (reply == nullptr)
        return Failed(error, Answer::NoService, deadline);
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    if (owned)
        return Answer::Available;
    reply = call("StartServiceByName", g_variant_new("(su)", SecretsName, 0u), "(u)", &error);
    if (reply == nullptr)
        return Failed(error, Answer::NoService, deadline);
    g_variant_unref(reply);
    return Answer::Available;
}

// Finds the service on the session bus and opens a session with it.
Answer Connect(const Deadline& deadline, GObjectPtr<SecretService>& service)
{
    if (DesktopKeyring::SwitchedOff() || !SessionBusKnown())
        return Answer::NoService;
    GError* error = nullptr;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.Cancellable(), &error));
    if (!bus)
        return Failed(error, Answer::NoService, deadline);
    // The bus going away later must not end the program with it.
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    Answer answer = ServiceOnBus(bus.get(), deadline);
    if (answer != Answer::Available)
        return answer;
    // A service object of its own rather than libsecret's shared one, which stays bound to the daemon
    // it first met and fails for good once that daemon is replaced.
    service.reset(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                           deadline.Cancellable(), &error));
    return service ? Answer::Available : Failed(error, Answer::Refused, deadline);
}

std::unique_ptr<GHashTable, HashTableRelease> Attributes(const wxString& folder, unsigned long userId)
{
    std::unique_ptr<GHashTable, HashTableRelease> attributes(
        g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free));
    g_hash_table_insert(attributes.get(), const_cast<char*>("purpose"), g_strdup(Purpose));
    g_hash_table_insert(attributes.get(), const_cast<char*>("user"),
                        g_strdup(std::to_string(userId).c_str()));
    g_hash_table_insert(attributes.get(), const_cast<char*>("folder"), g_strdup(folder.utf8_str()));
    return attributes;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool Decode(SecretValue* value, SecureBytes& secret)
{
    gsize length = 0;
    const gchar* text = secret_value_get(value, &length);
    if (text == nullptr || length == 0 || length % 2 != 0 || length > MaxSecretText)
        return false;
    SecureBytes bytes(length / 2);
    for (gsize i = 0; i < bytes.size(); ++i)
    {
        int high = HexDigit(text[2 * i]);
        int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    secret.swap(bytes);
    return true;
}

ValuePtr Encode(const SecureBytes& secret)
{
    static const char digits[] = "0123456789abcdef";
    SecureString text;
    text.reserve(secret.size() * 2);
    for (unsigned char byte : secret)
    {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    // libsecret copies the text into its own memory, which it wipes when the value goes.
    return ValuePtr(secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain"));
}

// The oldest matching item's secret; none found is Available with `secret` empty. Locked items stay
// locked: unlocking would prompt, and the person is asked nothing here.
Answer FindSecret(SecretService* service, GHashTable* attributes, const Deadline& deadline,
                  SecureBytes& secret)
{
    secret.clear();
    GError* error = nullptr;
    GList* items = secret_service_search_sync(
        service, Schema(), attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
        deadline.Cancellable(), &error);
    if (error != nullptr)
    {
        g_list_free_full(items, g_object_unref);
        return Failed(error, Answer::Refused, deadline);
    }
    SecretItem* oldest = nullptr;
    for (GList* at = items; at != nullptr; at = at->next)
    {
        SecretItem* item = static_cast<SecretItem*>(at->data);
        if (oldest == nullptr || secret_item_get_created(item) < secret_item_get_created(oldest) ||
            (secret_item_get_created(item) == secret_item_get_created(oldest) &&
             std::strcmp(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item)),
                         g_dbus_proxy_get_object_path(G_DBUS_PROXY(oldest))) < 0))
            oldest = item;
    }
    Answer answer = Answer::Available;
    if (oldest != nullptr)
    {
        ValuePtr value(secret_item_get_locked(oldest) ? nullptr : secret_item_get_secret(oldest));
        if (!value || !Decode(value.get(), secret))
            answer = Answer::Refused;
    }
    g_list_free_full(items, g_object_unref);
    return answer;
}

// Adds a new item to the default collection. A locked one refuses, as the service would otherwise
// prompt. Without a default collection (a keyring never set up) nothing can be kept without asking,
// and no item was found anywhere, so that counts as no service: the key file serves, and moves into
// the keyring once it has a place for it.
Answer AddItem(SecretService* service, GHashTable* attributes, const SecureBytes& secret,
               const Deadline& deadline)
{
    GError* error = nullptr;
    GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, deadline.Cancellable(), &error));
    if (!collection)
        return error != nullptr ? Failed(error, Answer::Refused, deadline) : Answer::NoService;
    if (secret_collection_get_locked(collection.get()))
        return Answer::Refused;
    ValuePtr value = Encode(secret);
    GObjectPtr<SecretItem> item(secret_item_create_sync(collection.get(), Schema(), attributes, ItemLabel,
                                                        value.get(), SECRET_ITEM_CREATE_NONE,
                                                        deadline.Cancellable(), &error));
    return item ? Answer::Available : Failed(error, Answer::Refused, deadline);
}
// Connects within `limit` and runs `work` with the service; anything thrown, or no service, is the
// answer, and `out` is then empty.
template <typename Work> Answer WithService(std::chrono::milliseconds limit, SecureBytes& out, Work work)
{
    out.clear();
    try
    {
        Deadline deadline(limit);
        GObjectPtr<SecretService> service;
        const Answer answer = Connect(deadline, service);
        return answer == Answer::Available ? work(service.get(), deadline) : answer;
    }
    catch (const std::exception&)
    {
        out.clear();
        return Answer::Refused;
    }
}
} // namespace

DesktopKeyring::DesktopKeyring(const wxString& folder, unsigned long userId,
                               std::chrono::milliseconds deadline)
    : m_folder(folder), m_userId(userId), m_deadline(deadline)
{
}

bool DesktopKeyring::SwitchedOff()
{
    const char* value = std::getenv("BRIMEL_KEYRING");
    return value != nullptr && std::strcmp(value, "off") == 0;
}

DesktopKeyring::Answer DesktopKeyring::Lookup(SecureBytes& secret) const
{
    return WithService(m_deadline, secret,
                       [&](SecretService* service, const Deadline& deadline) {
                           return FindSecret(service, Attributes(m_folder, m_userId).get(), deadline, secret);
                       });
}

DesktopKeyring::Answer DesktopKeyring::Store(const SecureBytes& secret, SecureBytes& stored) const
{
    return WithService(m_deadline, stored,
                       [&](SecretService* service, const Deadline& deadline)
                       {
                           auto attributes = Attributes(m_folder, m_userId);
                           Answer answer = AddItem(service, attributes.get(), secret, deadline);
                           if (answer != Answer::Available)
                               return answer;
                           answer = FindSecret(service, attributes.get(), deadline, stored);
                           return answer == Answer::Available && stored.empty() ? Answer::Refused : answer;
                       });
}
