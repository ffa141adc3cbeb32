// Modal questions, behind an interface so tests can answer them. The first button is the default.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorine {

struct LoginFields {
    std::string usernamePlaceholder;
    std::string passwordPlaceholder;
};

struct Alert {
    std::string message;
    std::string informativeText;
    std::vector<std::string> buttons;       // in order; the first is the default
    std::optional<LoginFields> loginFields; // a username field above a masked password field
};

struct AlertAnswer {
    int button = -1; // index into Alert::buttons; -1 when dismissed
    std::string username;
    std::string password;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert; answered runs once, on the main thread, with the user's choice.
    virtual void present(const Alert& alert, std::function<void(const AlertAnswer&)> answered) = 0;
    // Asks where to save a file, proposing a name; chosen gets the path, or none when cancelled.
    virtual void chooseSaveDestination(const std::string& proposedName,
                                       std::function<void(std::optional<std::string>)> chosen) = 0;
};

} // namespace halvorine
