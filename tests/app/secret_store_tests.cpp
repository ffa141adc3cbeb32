// The secret store against a real gnome-keyring: add, replace, read; locked and absent services.
#include "core/secret_store.h"
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

using halvorine::LibsecretStore;
using halvorine::SecretStoreError;

namespace {

// Counts the items the session's secret service holds under the store's service and account
// attributes. SECRET_SEARCH_ALL returns every match, so a duplicate item would show up as 2.
int itemsForTheAccount() {
    // The table is given no free functions, so static strings can go into it directly.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"),
                        const_cast<char*>(LibsecretStore::kServiceName));
    g_hash_table_insert(attributes, const_cast<char*>("account"),
                        const_cast<char*>(LibsecretStore::kAccount));
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    GList* items = secret_service_search_sync(service, nullptr, attributes, SECRET_SEARCH_ALL,
                                              nullptr, nullptr);
    int count = int(g_list_length(items));
    g_list_free_full(items, g_object_unref);
    g_object_unref(service);
    g_hash_table_unref(attributes);
    return count;
}

double secondsSince(gint64 start) {
    return double(g_get_monotonic_time() - start) / 1e6;
}

} // namespace

// write returns nothing on success. The second write must replace the item rather than add a new
// one.
TEST(SecretStore, AddsThenReplacesTheOneItem) {
    LibsecretStore store;
    EXPECT_FALSE(store.write(R"({"username":"admin","password":"first"})"));
    EXPECT_EQ(std::get<std::string>(store.read()), R"({"username":"admin","password":"first"})");
    EXPECT_FALSE(store.write(R"({"username":"admin","password":"second"})"));
    EXPECT_EQ(std::get<std::string>(store.read()), R"({"username":"admin","password":"second"})");
    EXPECT_EQ(itemsForTheAccount(), 1);
}

TEST(SecretStore, ALockedKeyringFailsQuicklyWithoutAPrompt) {
    // The keyring is locked in a private session of its own, not in the one other tests share.
    auto result = testing_support::runChild(
        {HALVORINE_NESTED_KEYRING_PATH, HALVORINE_LOCKED_KEYRING_CHECK_PATH});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_LT(result.seconds, 10);
}

TEST(SecretStore, NoSecretServiceFailsQuickly) {
    // Points the D-Bus session bus at a socket that does not exist, so no secret service can be
    // reached.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    LibsecretStore store;
    const gint64 start = g_get_monotonic_time();
    auto read = store.read();
    ASSERT_TRUE(std::holds_alternative<SecretStoreError>(read));
    // An unreachable service must be told apart from an item that is simply absent.
    EXPECT_NE(std::get<SecretStoreError>(read), SecretStoreError::NoItem);
    // A truthy result is the write's error.
    EXPECT_TRUE(store.write("x"));
    EXPECT_LT(secondsSince(start), 2.0);
}
