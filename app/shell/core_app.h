// CoreApp: the one object that owns the application's state, its window and its flows. Every
// method runs on the main thread; work elsewhere posts back before it touches anything here.
#pragma once

#include "browser/album_filter.h"
#include "browser/album_grid.h"
#include "browser/artwork_loader.h"
#include "core/alert_presenter.h"
#include "core/http_client.h"
#include "core/scheduler.h"
#include "core/secret_store.h"
#include "core/uri_opener.h"
#include "shell/album_cell.h"
#include "shell/controls.h"
#include "shell/layer_view.h"

#include <boost/json.hpp>
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stringlist.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitNavigationAction WebKitNavigationAction;

namespace halvorine {

// The seams between the flows and the world, handed in so tests can stand in for them.
struct CoreAppServices {
    Scheduler& scheduler;
    AlertPresenter& alerts;
    SecretStore& secrets;
    UriOpener& uris;
};

// Writes the credentials item; true when it now holds exactly these two values.
bool SaveCredentials(SecretStore& secrets, const std::string& username,
                     const std::string& password);

class CoreApp {
public:
    CoreApp(Glib::RefPtr<Gtk::Application> application, CoreAppServices services);
    ~CoreApp();
    CoreApp(const CoreApp&) = delete;
    CoreApp& operator=(const CoreApp&) = delete;

    // Start-up: state, window, menu, then the first probe of the Core service.
    void applicationDidFinishLaunching();
    // Start-up up to the probe: the state's first values, the window and the menu.
    void buildMainWindow();
    // Writes the message (none: the empty string) to the status line and the overlay.
    void setMessage(const std::optional<std::string>& message);
    void installMacMenu();

    // Actions of the window and the menu.
    void changeSection(CoreButton& sender);
    void enableAppliance();
    void disableAppliance();
    void reloadCoreInterface();
    void refresh();
    void searchChanged();
    void playSelected();
    void pauseSelected();

    // The native music browser.
    void loadCatalogue();
    void filterAlbums();
    void loadArtworkForCell(AlbumCell& cell, const std::string& albumID);
    void loadZones();
    void loadLocalCoreAudio();
    // The zone record the output pop-up's selected entry stands for.
    std::optional<boost::json::object> chosenZone() const;
    // The grid's data source and delegate.
    void configureCell(AlbumCell& cell, size_t item);
    void didSelectItem(size_t item);

    // The one way JSON calls reach the Core: baseURL + path, the session token as bearer when
    // authorized and one is held; callback runs once, on the main thread.
    void request(const std::string& path, const std::optional<std::string>& method,
                 const std::optional<boost::json::value>& body, bool authorized,
                 JsonCallback callback);

    // Looks for the Core service on 127.0.0.1:port, and retries until it answers.
    void probeWithPort(int port, bool tryFallback);
    // First run: creates the Core's administrator with a generated password.
    void showFirstRunSetup();
    // Signs in with the stored credentials, or asks for them.
    void autoAuthenticate();
    void showLoginPanel();
    void authenticateUsername(const std::string& username, const std::string& password, bool save);
    // After sign-in: the Core's own web interface replaces the window's content.
    void showReravuVavivuInterface();
    // Fetches a Core export again with the session token and offers to save it.
    void saveCoreDownload(const std::string& address, const std::string& suggestedName);

    // The web view's reports (engine callbacks land here).
    void webViewDidFinishNavigation(WebKitWebView* webView);
    void webViewDidFailProvisionalNavigation(WebKitWebView* webView);

    Glib::RefPtr<Gtk::Application> application() const { return application_; }
    // The window's content: sidebar, content area and overlay, later the web view alone.
    LayerView& contentView() const { return *contentView_; }
    const std::vector<CoreButton*>& sectionButtons() const { return sectionButtons_; }
    LayerView* sidebar = nullptr;
    LayerView* contentArea = nullptr;
    LayerView* loadingOverlay = nullptr;
    LayerView* playerBar = nullptr;
    CoreButton* autoStartButton = nullptr;
    CoreButton* refreshButton = nullptr;

    // The application's state.
    std::unique_ptr<Gtk::ApplicationWindow> window;
    WebKitWebView* fullWebView = nullptr;
    long webRecoveryAttempts = 0;
    Gtk::Label* loadingText = nullptr;
    AlbumGrid* grid = nullptr;
    Gtk::ScrolledWindow* scroll = nullptr;
    LayerView* settingsPanel = nullptr;
    Gtk::Label* settingsInfo = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* status = nullptr;
    Gtk::SearchEntry* search = nullptr;
    Gtk::DropDown* zoneChoice = nullptr;
    Glib::RefPtr<Gtk::StringList> zoneChoiceItems;
    CoreButton* playButton = nullptr;
    CoreButton* pauseButton = nullptr;
    boost::json::array allAlbums;
    std::vector<size_t> visibleAlbums; // indices into allAlbums, in its order
    boost::json::array zones;
    std::optional<boost::json::object> selectedAlbum;
    ArtworkCache artworkCache{120};
    std::unique_ptr<ArtworkLoader> artworkQueue;
    std::string sessionToken;
    std::string baseURL;
    bool authenticating = false;
    bool authenticated = false;
    long probeCount = 0;

private:
    Size screenVisibleSize() const;
    void createWindow(const Size& content);
    LayerView* buildSidebar(const Size& content);
    LayerView* buildContentArea(const Size& content);
    LayerView* buildSettingsPanel(const Size& content);
    LayerView* buildPlayerBar(const Size& content);
    LayerView* buildLoadingOverlay(const Size& content);
    void installActions();
    void addDevelopmentShortcut();

    void scheduleProbeRetry();
    void enableFinished(bool succeeded);
    void rebuildZoneChoice(const std::vector<std::string>& titles);
    void replaceCatalogue(boost::json::array albums, AlbumSearchIndex index);
    void loadCoreInterface(WebKitWebView* webView);
    void connectWebView(WebKitWebView* webView);
    void clearLoadDeadline();
    // The web view's policy questions (core_app_web_policy.cpp, core_app_export.cpp).
    void decidePolicy(WebKitPolicyDecision* decision, int type);
    void requestNewWindow(WebKitNavigationAction* action);
    void decideResponsePolicy(WebKitPolicyDecision* decision);
    void offerToSave(const std::string& temporaryCopy, const std::string& suggestedName);

    Glib::RefPtr<Gtk::Application> application_;
    CoreAppServices services_;
    HttpClient http_;
    HttpClient agentHttp_{3};      // the audio agent answers within 3 seconds or not at all
    AlbumSearchIndex searchIndex_; // lower-cased titles and artists of allAlbums
    // The native layout, kept alive (off screen) once the web view has replaced it.
    std::vector<Glib::RefPtr<Gtk::Widget>> retainedNativeViews_;
    unsigned loadDeadline_ = 0; // the 12-second limit of the load under way
    bool loadFailed_ = false;   // the load under way reported a failure
    // Work that outlives a call (downloads, timers) holds this weakly to know CoreApp is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    LayerView* contentView_ = nullptr;
    std::vector<CoreButton*> sectionButtons_;
};

} // namespace halvorine
