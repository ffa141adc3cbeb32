// Run inside a private keyring (nested_keyring.sh): locks the default collection, then expects
// reads and writes of the credentials item to fail at once as "locked", with no prompt.
#include "core/secret_store.h"

#include <cstdio>
#include <libsecret/secret.h>

using halvorine::LibsecretStore;
using halvorine::SecretStoreError;

int main() {
    LibsecretStore store;
    if (store.write("before")) {
        std::puts("could not write the item while unlocked");
        return 1;
    }
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
    GList* collections = secret_service_get_collections(service);
    GList* locked = nullptr;
    if (secret_service_lock_sync(service, collections, nullptr, &locked, nullptr) == 0) {
        std::puts("could not lock the keyring");
        return 1;
    }
    const gint64 start = g_get_monotonic_time();
    auto read = store.read();
    auto write = store.write("after");
    const double seconds = double(g_get_monotonic_time() - start) / 1e6;
    bool ok = std::holds_alternative<SecretStoreError>(read) &&
              std::get<SecretStoreError>(read) == SecretStoreError::Locked && write &&
              *write == SecretStoreError::Locked && seconds < 4.0;
    std::printf("read %s, write %s, %.2f s\n",
                std::holds_alternative<std::string>(read) ? "succeeded" : "failed",
                write ? "failed" : "succeeded", seconds);
    return ok ? 0 : 1;
}
