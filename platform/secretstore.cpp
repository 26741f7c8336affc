/*
 * Looks up, stores and clears named secrets through one process-wide store, either libsecret or an
 * in-memory map. The first SecretStore() call picks the backend and keeps it in Installed(), which
 * SetSecretStore() swaps. The libsecret backend finds its items by the schema and the name
 * attribute, and converts text between Windows-1252 and UTF-8 on the way in and out.
 */
#include "platform/secretstore.h"

#include <cstdlib>
#include <cstring>

#include <libsecret/secret.h>

#include "platform/codepage.h"

namespace qv {

std::optional<std::string> TMemorySecretStore::Lookup(const std::string& name) {
  auto it = secrets_.find(name);
  if (it == secrets_.end()) return std::nullopt;
  return it->second;
}

bool TMemorySecretStore::Store(const std::string& name, const std::string& secret) {
  secrets_[name] = secret;
  return true;
}

bool TMemorySecretStore::Clear(const std::string& name) {
  secrets_.erase(name);
  return true;
}

namespace {

// Items of this program: one string attribute, the secret's name.
const SecretSchema* Schema() {
  static const SecretSchema schema = [] {
    SecretSchema s;
    // The zeroed attribute slots after the first have a null name, which ends the list for
    // libsecret.
    std::memset(&s, 0, sizeof s);
    s.name = "com.kestrane.QuorvelPro.Secret";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = "name";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &schema;
}

// Frees a GError on every path.
struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error) g_error_free(error);
  }
  bool Failed() const { return error != nullptr; }
};

// Takes over the caller's reference to `service` and drops it in the destructor. The password
// calls take no service argument, so service_ is only held.
class TServiceSecretStore : public TSecretStore {
 public:
  explicit TServiceSecretStore(SecretService* service) : service_(service) {}
  ~TServiceSecretStore() override { g_object_unref(service_); }

  std::optional<std::string> Lookup(const std::string& name) override {
    ErrorHolder e;
    gchar* secret =
        secret_password_lookup_sync(Schema(), nullptr, &e.error, "name", name.c_str(), nullptr);
    // A missing item and a failed call both come back as none.
    if (secret == nullptr) return std::nullopt;
    std::string bytes = Utf8ToWin1252(secret);
    // Must follow the conversion, which still reads this buffer.
    secret_password_free(secret);
    return bytes;
  }

  bool Store(const std::string& name, const std::string& secret) override {
    ErrorHolder e;
    std::string label = "QuorvelPro " + name;
    return secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                      Win1252ToUtf8(secret).c_str(), nullptr, &e.error, "name",
                                      name.c_str(), nullptr) &&
           !e.Failed();
  }

  bool Clear(const std::string& name) override {
    ErrorHolder e;
    // The result is ignored because it is false when nothing matched; only an error counts as
    // failure, so clearing an absent name gives true.
    secret_password_clear_sync(Schema(), nullptr, &e.error, "name", name.c_str(), nullptr);
    return !e.Failed();
  }

  bool Persistent() const override { return true; }

 private:
  SecretService* service_;
};

// Null means not chosen yet.
std::unique_ptr<TSecretStore>& Installed() {
  static std::unique_ptr<TSecretStore> store;
  return store;
}

}  // namespace

std::unique_ptr<TSecretStore> OpenSecretServiceStore() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus == nullptr || *bus == '\0') return nullptr;
  // Opening a session needs the service itself to answer, not only the bus.
  ErrorHolder e;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &e.error);
  if (service == nullptr) return nullptr;
  if (e.Failed()) {
    g_object_unref(service);
    return nullptr;
  }
  return std::make_unique<TServiceSecretStore>(service);
}

TSecretStore& SecretStore() {
  auto& store = Installed();
  if (!store) {
    store = OpenSecretServiceStore();
    if (!store) store = std::make_unique<TMemorySecretStore>();
  }
  return *store;
}

std::unique_ptr<TSecretStore> SetSecretStore(std::unique_ptr<TSecretStore> store) {
  // After the swap the parameter holds the previous store, so references from earlier
  // SecretStore() calls last only as long as the caller keeps the returned pointer.
  std::swap(store, Installed());
  return store;
}

}  // namespace qv
