// Stand-ins for the app's seams: alerts a test answers, a secret store in memory.
#pragma once

#include "core/alert_presenter.h"
#include "core/secret_store.h"
#include "core/uri_opener.h"

#include <deque>

namespace testing_support {

// Records each alert and each save-destination request instead of showing it, and keeps its
// callback so the test can answer later; nothing is answered until the test asks.
class RecordingAlerts final : public halvorine::AlertPresenter {
public:
    struct Shown {
        halvorine::Alert alert;
        std::function<void(const halvorine::AlertAnswer&)> answered;
    };
    void present(const halvorine::Alert& alert,
                 std::function<void(const halvorine::AlertAnswer&)> answered) override {
        shown.push_back({alert, std::move(answered)});
    }
    // Answers the oldest alert still open.
    void answer(int button, const std::string& username = "", const std::string& password = "") {
        // The alert leaves the queue before its callback runs, so an alert the callback presents
        // in turn joins the back and the oldest open one stays at the front.
        auto open = std::move(shown.front());
        shown.pop_front();
        open.answered({button, username, password});
    }
    void chooseSaveDestination(const std::string& proposedName,
                               std::function<void(std::optional<std::string>)> chosen) override {
        saveRequests.push_back({proposedName, std::move(chosen)});
    }
    std::deque<Shown> shown; // open, oldest first
    struct SaveRequest {
        std::string proposedName;
        std::function<void(std::optional<std::string>)> chosen;
    };
    // No member answers these; a test calls an entry's chosen callback itself.
    std::deque<SaveRequest> saveRequests; // open, oldest first
};

// Keeps every URI passed to open, in call order, and opens none.
class RecordingUriOpener final : public halvorine::UriOpener {
public:
    void open(const std::string& uri) override { opened.push_back(uri); }
    std::vector<std::string> opened;
};

class MemorySecretStore final : public halvorine::SecretStore {
public:
    std::variant<std::string, halvorine::SecretStoreError> read() override {
        // A set readFailure wins over stored data; with neither, the result is NoItem.
        if (readFailure)
            return *readFailure;
        if (!data)
            return halvorine::SecretStoreError::NoItem;
        return *data;
    }
    std::optional<halvorine::SecretStoreError> write(const std::string& value) override {
        // writes counts every attempt, including those made to fail by writeFailure, which leave
        // data unchanged.
        ++writes;
        if (writeFailure)
            return writeFailure;
        data = value;
        return std::nullopt;
    }
    std::optional<std::string> data;
    std::optional<halvorine::SecretStoreError> readFailure;
    std::optional<halvorine::SecretStoreError> writeFailure;
    int writes = 0;
};

} // namespace testing_support
