/*
 * Keeps the credentials as one libsecret item found by fixed service and account attributes. Each
 * read or write connects to the secret service, bounds every D-Bus proxy it touches to timeoutMs_,
 * and searches for the item. read loads the item's secret; write replaces it, or creates the item
 * in the default collection when none exists. classify maps GLib errors to Locked, Unavailable or
 * Failed, and an empty search becomes NoItem.
 */
#include "core/secret_store.h"

#include <libsecret/secret.h>
#include <memory>

namespace halvorine {
namespace {

// Releases GObject references taken from libsecret on every early return.
template <typename T> struct GObjectUnref {
    void operator()(T* object) const {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

// Frees a GError on scope exit; out() hands its address to calls that may set it.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error)
            g_error_free(error);
    }
    GError** out() { return &error; }
};

// Items are matched by service and account only, so an item another tool wrote for the same
// pair is found too.
const SecretSchema* credentialsSchema() {
    // The entry with a null name ends the attribute list; the remaining zeros fill reserved
    // fields.
    static const SecretSchema schema = {"org.halvorine.Core.Credentials",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

GHashTable* itemAttributes() {
    // Keys and values are static strings, so the table has no free functions and callers release
    // only the table.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"),
                        const_cast<char*>(LibsecretStore::kServiceName));
    g_hash_table_insert(attributes, const_cast<char*>("account"),
                        const_cast<char*>(LibsecretStore::kAccount));
    return attributes;
}

SecretStoreError classify(const GError* error) {
    // A locked-item error is Locked, any D-Bus or I/O error means the service was out of reach,
    // and anything else, a null error included, is Failed.
    if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return SecretStoreError::Locked;
    if (error && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR))
        return SecretStoreError::Unavailable;
    return SecretStoreError::Failed;
}

// The service, its proxies bounded to timeoutMs.
GObjectPtr<SecretService> connect(int timeoutMs, SecretStoreError& failure) {
    ErrorHolder error;
    GObjectPtr<SecretService> service(
        secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, error.out()));
    if (!service) {
        failure = classify(error.error);
        return nullptr;
    }
    // Calls through this proxy then give up after timeoutMs instead of the default D-Bus wait.
    g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(service.get()), timeoutMs);
    return service;
}

// The credentials item, or nullptr with the reason ("no item" included).
GObjectPtr<SecretItem> findItem(SecretService* service, int timeoutMs, SecretStoreError& failure) {
    ErrorHolder error;
    GHashTable* attributes = itemAttributes();
    // SECRET_SEARCH_ALL returns every match, locked ones included, without unlocking or loading
    // secrets; only the first is kept.
    GList* items = secret_service_search_sync(service, credentialsSchema(), attributes,
                                              SECRET_SEARCH_ALL, nullptr, error.out());
    g_hash_table_unref(attributes);
    if (error.error) {
        failure = classify(error.error);
        return nullptr;
    }
    GObjectPtr<SecretItem> first;
    if (items) {
        // Takes its own reference before the list and all its items are released.
        first.reset(SECRET_ITEM(g_object_ref(items->data)));
        g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(first.get()), timeoutMs);
    }
    g_list_free_full(items, g_object_unref);
    // An empty result without an error is NoItem, which write takes as the cue to create the item.
    if (!first)
        failure = SecretStoreError::NoItem;
    return first;
}

} // namespace

std::variant<std::string, SecretStoreError> LibsecretStore::read() {
    SecretStoreError failure = SecretStoreError::Failed;
    auto service = connect(timeoutMs_, failure);
    if (!service)
        return failure;
    auto item = findItem(service.get(), timeoutMs_, failure);
    if (!item)
        return failure;
    // A locked item is reported without trying to unlock it.
    if (secret_item_get_locked(item.get()))
        return SecretStoreError::Locked;
    ErrorHolder error;
    if (!secret_item_load_secret_sync(item.get(), nullptr, error.out()))
        return classify(error.error);
    // The returned value is a new reference, or null, and is released below.
    SecretValue* value = secret_item_get_secret(item.get());
    if (!value)
        return SecretStoreError::Failed;
    gsize length = 0;
    const gchar* data = secret_value_get(value, &length);
    // Uses the value's length rather than a terminating NUL.
    std::string result(data ? data : "", length);
    secret_value_unref(value);
    return result;
}

std::optional<SecretStoreError> LibsecretStore::write(const std::string& data) {
    SecretStoreError failure = SecretStoreError::Failed;
    auto service = connect(timeoutMs_, failure);
    if (!service)
        return failure;
    // Released once, after every path below.
    SecretValue* value = secret_value_new(data.data(), gssize(data.size()), "application/json");
    ErrorHolder error;
    bool ok = false;
    if (auto item = findItem(service.get(), timeoutMs_, failure)) {
        // A locked item is never written: the && skips the set call.
        ok = !secret_item_get_locked(item.get()) &&
             secret_item_set_secret_sync(item.get(), value, nullptr, error.out());
        // No GError means the set was skipped for the lock, so Locked is reported.
        if (!ok && !error.error)
            failure = SecretStoreError::Locked;
    } else if (failure == SecretStoreError::NoItem) {
        // Only a genuine NoItem leads to creating an item; other search failures keep their
        // reason.
        GObjectPtr<SecretCollection> collection(
            secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                             SECRET_COLLECTION_NONE, nullptr, error.out()));
        if (collection) {
            g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(collection.get()), timeoutMs_);
            // A locked default collection reports Locked and nothing is created.
            if (secret_collection_get_locked(collection.get())) {
                failure = SecretStoreError::Locked;
            } else {
                GHashTable* attributes = itemAttributes();
                GObjectPtr<SecretItem> created(
                    secret_item_create_sync(collection.get(), credentialsSchema(), attributes,
                                            "Halvorine Core administrator", value,
                                            SECRET_ITEM_CREATE_NONE, nullptr, error.out()));
                g_hash_table_unref(attributes);
                ok = created != nullptr;
            }
        } else if (!error.error) {
            failure = SecretStoreError::Unavailable; // no default collection
        }
    }
    secret_value_unref(value);
    if (ok)
        return std::nullopt;
    // A GError recorded by a step here takes precedence over failure, so a failed create reports
    // its classified reason.
    return error.error ? classify(error.error) : failure;
}

} // namespace halvorine
