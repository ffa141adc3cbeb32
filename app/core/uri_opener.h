// Handing an address to the desktop's default handler (browser, mail client). Tests record.
#pragma once

#include <string>

namespace halvorine {

class UriOpener {
public:
    virtual ~UriOpener() = default;
    virtual void open(const std::string& uri) = 0;
};

class DesktopUriOpener final : public UriOpener {
public:
    void open(const std::string& uri) override;
};

} // namespace halvorine
