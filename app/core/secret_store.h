// The user's secret store, holding the one credentials item. An interface so tests can refuse.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace halvorine {

enum class SecretStoreError { NoItem, Locked, Unavailable, Failed };

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The item's data, or why there is none.
    virtual std::variant<std::string, SecretStoreError> read() = 0;
    // Replaces the item's data, or adds the item when there is none.
    virtual std::optional<SecretStoreError> write(const std::string& data) = 0;
};

// The Secret Service (gnome-keyring, KWallet, ...) through libsecret. Never prompts: a locked
// collection is a failure. Every D-Bus call is bounded by timeoutMs.
class LibsecretStore final : public SecretStore {
public:
    static constexpr const char* kServiceName = "org.halvorine.core.macos.rurozuvuz-ezaro";
    static constexpr const char* kAccount = "local-core-user";

    explicit LibsecretStore(int timeoutMs = 2000) : timeoutMs_(timeoutMs) {}
    std::variant<std::string, SecretStoreError> read() override;
    std::optional<SecretStoreError> write(const std::string& data) override;

private:
    int timeoutMs_;
};

} // namespace halvorine
