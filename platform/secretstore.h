// Named secrets of the current user (the update check's proxy password).
//
// A secret never goes into the settings file.  It lives in the desktop's
// Secret Service (through libsecret) when one answers on the session bus,
// else in memory for the rest of the run.  None is tried without a session
// bus address, so CI and headless runs never wait for one.
//
// Texts are Windows-1252 bytes, like every stored text; the Secret Service
// keeps them as UTF-8 and the store converts at its edge.
//
// GUI thread only (the Secret Service calls block while the service answers).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class TSecretStore {
 public:
  virtual ~TSecretStore() = default;
  // The secret stored under `name`, or none.
  virtual std::optional<std::string> Lookup(const std::string& name) = 0;
  // Stores (replaces) the secret; false when the store refused.
  virtual bool Store(const std::string& name, const std::string& secret) = 0;
  // Removes the secret; true when none is left.
  virtual bool Clear(const std::string& name) = 0;
  // True when secrets outlive the run.
  virtual bool Persistent() const = 0;
};

// Keeps secrets for the run only.
class TMemorySecretStore : public TSecretStore {
 public:
  std::optional<std::string> Lookup(const std::string& name) override;
  bool Store(const std::string& name, const std::string& secret) override;
  bool Clear(const std::string& name) override;
  bool Persistent() const override { return false; }

 private:
  std::map<std::string, std::string> secrets_;
};

// The Secret Service through libsecret, or null when there is no session bus
// address or no service answers on it.
std::unique_ptr<TSecretStore> OpenSecretServiceStore();

// The run's store, chosen at the first call: the Secret Service when
// OpenSecretServiceStore finds one, else a TMemorySecretStore.
TSecretStore& SecretStore();
// Installs `store` (null: choose again at the next call); returns the previous one (tests).
std::unique_ptr<TSecretStore> SetSecretStore(std::unique_ptr<TSecretStore> store);

}  // namespace qv
