// What the web view may visit and what leaves the app, without a display.
#include "web/trust_policy.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace halvorine;

namespace {
const std::string kBase = "http://127.0.0.1:8080";
}

TEST(TrustPolicy, OnlyTheLocalCoreIsTrusted) {
    struct Case {
        const char* address;
        bool trusted;
    } cases[] = {
        {"http://127.0.0.1:8080/", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.0.0.1:8080/library/albums?x=1#top", true},
        {"http://127.0.0.1:08080/", true}, // the same port, written with a leading zero
        {"http://127.0.0.1:9000/", false},
        {"http://127.0.0.1/", false},
        {"http://localhost:8080/", false},
        {"https://127.0.0.1:8080/", false},
        {"http://127.0.0.1:8080@evil.example/", false},
        {"http://user@127.0.0.1:8080/", false},
        {"http://127.0.0.1.evil.example:8080/", false},
        {"HTTP://127.0.0.1:8080/", false},
        {"http://[::1]:8080/", false},
        {"http://0x7f.1:8080/", false},
        {"http://127.1:8080/", false},
        {"about:blank", true},
        {"about:blank#x", false},
        {"about:srcdoc", false},
        {"blob:http://127.0.0.1:8080/5f1c-22", true},
        {"blob:http://127.0.0.1:80800/x", false},
        {"blob:http://127.0.0.1:9000/x", false},
        {"blob:https://example.org/x", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<p>hi</p>", false},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.org", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isTrustedCoreURL(std::string(c.address), kBase), c.trusted) << c.address;
    EXPECT_FALSE(isTrustedCoreURL(std::nullopt, kBase));
    EXPECT_TRUE(isTrustedCoreURL(std::string("http://127.0.0.1:18080/"), "http://127.0.0.1:18080"));
}

TEST(TrustPolicy, NavigationsStayOnTheCoreAndOnlyClicksOpenOutside) {
    using T = TargetFrame;
    struct Case {
        const char* address;
        TargetFrame target;
        bool clicked;
        bool allow, loadInPlace, openOutside;
    } cases[] = {
        {"http://127.0.0.1:8080/x", T::Main, false, true, false, false},
        {"http://127.0.0.1:8080/x", T::Sub, false, true, false, false},
        {"http://127.0.0.1:8080/x", T::NewWindow, true, false, true, false},
        {"http://127.0.0.1:9000/", T::Main, true, false, false, false},
        {"http://example.org/", T::Main, true, false, false, false},
        {"https://example.org/", T::Main, true, false, false, true},
        {"https://127.0.0.1:8080/", T::Main, true, false, false, true},
        {"https://example.org/", T::Main, false, false, false, false}, // a frame's own load
        {"https://example.org/", T::Sub, true, false, false, false},
        {"https://example.org/", T::NewWindow, true, false, false, true},
        {"mailto:a@example.org", T::Main, true, false, false, true},
        {"javascript:void(0)", T::Main, true, false, false, false},
        {"file:///tmp/x", T::Main, true, false, false, false},
    };
    for (const auto& c : cases) {
        auto d = decideNavigation(c.address, c.target, c.clicked, kBase);
        EXPECT_EQ(d.allow, c.allow) << c.address;
        EXPECT_EQ(d.loadInPlace, c.loadInPlace) << c.address;
        EXPECT_EQ(d.openOutside, c.openOutside) << c.address;
    }
    auto trusted = decideNewWindow("http://127.0.0.1:8080/y", false, kBase);
    EXPECT_TRUE(trusted.loadInPlace);
    EXPECT_TRUE(decideNewWindow("https://example.org/", true, kBase).openOutside);
    EXPECT_FALSE(decideNewWindow("https://example.org/", false, kBase).openOutside);
    auto other = decideNewWindow("http://example.org/", true, kBase);
    EXPECT_FALSE(other.loadInPlace || other.openOutside || other.allow);
}

TEST(TrustPolicy, DownloadsAreMainFrameAttachmentsOrZipsFromTheCore) {
    struct Case {
        const char* disposition;
        const char* mime;
        bool mainFrame, trusted, download;
    } cases[] = {
        {"attachment; filename=\"a.zip\"", "application/octet-stream", true, true, true},
        {"ATTACHMENT; filename=x", "text/plain", true, true, true},
        {"Attachment", "", true, true, true},
        {"inline", "application/zip", true, true, true},
        {"inline; name=attachment", "text/html", true, true, false},
        {"", "application/zip; charset=x", true, true, false},
        {"", "application/ZIP", true, true, false},
        {"attachment", "application/zip", false, true, false},
        {"attachment", "application/zip", true, false, false},
        {"", "text/html", true, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isCoreDownload(c.disposition, c.mime, c.mainFrame, c.trusted), c.download)
            << c.disposition << " / " << c.mime;
    EXPECT_EQ(proposedSaveName("a/b/export.zip"), "export.zip");
    EXPECT_EQ(proposedSaveName("export.zip"), "export.zip");
    EXPECT_EQ(proposedSaveName(""), "Halvorine Export.zip");
    EXPECT_EQ(proposedSaveName("dir/"), "Halvorine Export.zip");
}

TEST(TrustPolicy, TheHandoffScriptCarriesBothValuesAsJsonText) {
    const std::string token = "q\"uote\\back\u2028é</script>";
    const std::string script = sessionHandoffScript(kBase, token);
    EXPECT_EQ(script.rfind("(function(){if(location.origin!==([\"http://127.0.0.1:8080\"])[0])"
                           "return;var k='halvorine-native-session-initialized';",
                           0),
              0u);
    const std::string marker = "sessionStorage.setItem('sc-token',(";
    auto at = script.find(marker);
    ASSERT_NE(at, std::string::npos);
    auto end = script.find(")[0]);})();", at);
    ASSERT_NE(end, std::string::npos);
    auto array = boost::json::parse(script.substr(at + marker.size(), end - at - marker.size()));
    EXPECT_EQ(array.as_array().at(0).as_string(), token);
}
