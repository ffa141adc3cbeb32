#include "web_fixture.h"

#include "support/child_process.h"

#include <gdk/x11/gdkx.h>
#include <sstream>

namespace json = boost::json;

void WebFixture::SetUp() {
    ConnectionFixture::SetUp();
}

void WebFixture::signInAndLoad(std::vector<std::string> standinArgs) {
    standinArgs.insert(standinArgs.begin(), {"--user", "admin:pw"});
    startCore(standinArgs);
    secrets.data = R"({"username": "admin", "password": "pw"})";
    app->probeWithPort(core->corePort(), false);
    ASSERT_TRUE(iterateUntil([&] { return app->fullWebView != nullptr; }));
    ASSERT_TRUE(waitForTitle("Halvorine Core"));
    waitForReport(1);
}

json::object WebFixture::waitForReport(size_t count, int timeoutMs) {
    json::array seen;
    EXPECT_TRUE(iterateUntil(
        [&] {
            seen = reports();
            return seen.size() >= count;
        },
        timeoutMs))
        << "waited for report " << count << ", have " << seen.size();
    return seen.size() >= count ? seen[count - 1].as_object() : json::object();
}

bool WebFixture::waitForTitle(const std::string& title, int timeoutMs) {
    return iterateUntil([&] { return std::string(app->window->get_title()) == title; }, timeoutMs);
}

std::string WebFixture::currentAddress() const {
    const char* uri = webkit_web_view_get_uri(app->fullWebView);
    return uri ? uri : "";
}

std::string WebFixture::evaluate(const std::string& script) {
    struct Result {
        bool done = false;
        std::string text;
    } result;
    webkit_web_view_evaluate_javascript(
        app->fullWebView, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* async, gpointer data) {
            auto* r = static_cast<Result*>(data);
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), async, nullptr);
            if (value) {
                gchar* text = jsc_value_to_string(value);
                r->text = text ? text : "";
                g_free(text);
                g_object_unref(value);
            }
            r->done = true;
        },
        &result);
    EXPECT_TRUE(iterateUntil([&] { return result.done; }));
    return result.text;
}

void WebFixture::click(const std::string& elementId) {
    // Where the element is in the page, where the page is in the window, where the window is.
    std::string rect = evaluate("(function(){var r=document.getElementById('" + elementId +
                                "').getBoundingClientRect();return Math.round(r.left+r.width/2)+"
                                "' '+Math.round(r.top+r.height/2);})()");
    int x = 0, y = 0;
    std::istringstream(rect) >> x >> y;
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(app->fullWebView),
                                          GTK_WIDGET(app->window->gobj()), &bounds));
    const auto xid = gdk_x11_surface_get_xid(app->window->get_surface()->gobj());
    auto geometry =
        testing_support::runChild({"xdotool", "getwindowgeometry", "--shell", std::to_string(xid)});
    int windowX = 0, windowY = 0;
    std::istringstream lines(geometry.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("X=", 0) == 0)
            windowX = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0)
            windowY = std::stoi(line.substr(2));
    }
    testing_support::runChild({"xdotool", "windowraise", std::to_string(xid)});
    const int screenX = windowX + int(bounds.origin.x) + x;
    const int screenY = windowY + int(bounds.origin.y) + y;
    auto moved =
        testing_support::runChild({"xdotool", "mousemove", "--sync", std::to_string(screenX),
                                   std::to_string(screenY), "click", "1"});
    ASSERT_EQ(moved.status, 0) << moved.err;
}
