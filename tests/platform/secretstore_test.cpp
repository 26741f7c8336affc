/*
 * Checks the in-memory store on its own, then the process-wide store that SecretStore() returns
 * when the session bus address is empty. The second test replaces that shared store, so it must
 * put the previous one back before it ends.
 */
#include "platform/secretstore.h"

#include <gtest/gtest.h>

#include "tests/platform/tempfolder.h"

namespace qv {
namespace {

using testing::ScopedEnv;

TEST(SecretStoreTest, MemoryStoreKeepsOneSecretPerName) {
  TMemorySecretStore store;
  EXPECT_FALSE(store.Lookup("ProxyPassword"));
  EXPECT_TRUE(store.Store("ProxyPassword", "p\xE4ss"));
  EXPECT_TRUE(store.Store("Other", "x"));
  EXPECT_TRUE(store.Store("ProxyPassword", "second"));  // replaces
  EXPECT_EQ(store.Lookup("ProxyPassword"), "second");
  EXPECT_TRUE(store.Clear("ProxyPassword"));
  EXPECT_FALSE(store.Lookup("ProxyPassword"));
  EXPECT_TRUE(store.Clear("ProxyPassword"));  // nothing left is success
  EXPECT_EQ(store.Lookup("Other"), "x");
  EXPECT_FALSE(store.Persistent());
}

TEST(SecretStoreTest, WithoutASessionBusTheRunKeepsSecretsInMemory) {
  ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "");
  EXPECT_EQ(OpenSecretServiceStore(), nullptr);
  // Installing null makes the next SecretStore() call find a store by itself, while noBus still
  // holds the address empty.
  auto previous = SetSecretStore(nullptr);
  EXPECT_FALSE(SecretStore().Persistent());
  SecretStore().Store("ProxyPassword", "secret");
  EXPECT_EQ(SecretStore().Lookup("ProxyPassword"), "secret");
  SetSecretStore(std::move(previous));
}

}  // namespace
}  // namespace qv
