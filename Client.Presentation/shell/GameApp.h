#pragma once

#include "ApiResult.h"
#include "ProviderRecords.h"
#include "kit/AppKit.h"
#include "shell/ScreenFit.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class ApiClient;
class CentreStage;
class JsonTextCodec;
class LiveChannel;
class MapStage;
class PrefsTokenStore;
class QAbstractButton;
class QKeyEvent;
class QLabel;
class RegistrationFlow;
class ServerClock;
class StageCanvas;
struct StageSet;
class TextField;
class VillageScreen;
class VillageStage;
class WebRequestTransport;
struct DialogSpec;

// The one settings record of the application, from the asset "Kavrolin/client-settings".
struct ClientSettings {
    QString apiBaseUrl;
    // An asset that is missing or unreadable gives an empty address.
    static ClientSettings Load();
};

// What the application is handed to show its UI in: the root element and the UI panel's
// settings (shared with the settings asset until the application makes its own copy).
struct UiDocument {
    QPointer<QWidget> Root;
    std::shared_ptr<PanelSettings> Panel;

    // The panel settings from the asset "Kavrolin/panel-settings", or null when it is missing.
    static std::shared_ptr<PanelSettings> PanelFromAsset();
};

// The application object. Its static helpers for screens come from AppKit.
class GameApp : public QObject, public AppKit {
    Q_OBJECT

public:
    explicit GameApp(UiDocument document, QObject *parent = nullptr);
    ~GameApp() override;

    // ---- start-up, sign-in, resume and sign-out (GameApp.cpp) ----
    using Work = std::function<QCoro::Task<void>()>;
    using RunDelegate = std::function<void(Work)>;
    using ShowDelegate = std::function<void(const QString &)>;

    // Start-up and shutdown, as the engine enables and disables the application object.
    void Enable();
    void Disable();
    bool Enabled() const { return _api != nullptr; }

    // The run delegate: starts the work at once, does not wait, logs what escapes it.
    static void Run(Work work);
    void ShowLogin();
    QCoro::Task<void> SignInAsync(TextField *name, TextField *password, QAbstractButton *submit);
    // Runs the action for Return or keypad Enter.
    static bool Enter(const QKeyEvent *event, const std::function<void()> &action);
    QCoro::Task<void> CheckVersionAsync();
    DialogSpec UpdateDialog(const QString &least);
    QString SiteUrl() const;
    QCoro::Task<void> ResumeAsync();
    void SocialButtons();
    QCoro::Task<void> SocialFinishedAsync(ApiResult<SocialFinishResponse> result);
    void ShowSocialLink(const SocialFinishResponse &done);
    QCoro::Task<void> ShowHomeAsync();
    QCoro::Task<void> ReenterAsync();
    QCoro::Task<void> SignOutAsync();
    void ConnectionLost();

    // The scene's stages, made at start-up and kept for the whole run (GameAppStages.cpp);
    // a stage that is absent stays null.
    VillageStage *village = nullptr;
    CentreStage *centre = nullptr;
    MapStage *map = nullptr;
    StageCanvas *Canvas() const;

    ApiClient *Api() const;
    LiveChannel *Live() const;
    bool InGame() const { return _inGame; }
    bool UnsafeBuild() const { return _unsafeBuild; }
    bool UpdateRequired() const { return _updateRequired; }
    std::stop_token LifetimeToken() const { return _life ? _life->get_token() : std::stop_token {}; }
    // Lets a later process run the command-line sign-in again (tests).
    static void ResetAutoLogin() { _autoLoginUsed = false; }

Q_SIGNALS:
    // The login view has been shown and painted once.
    void LoginShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ShowDelegate ShowFn();
    void AutoLogin(TextField *name, TextField *password);
    void StartSignIn();
    // Provider sign-in and registration hooks (GameAppProviders.cpp).
    void OpenSocial();
    void CloseSocial();
    void ForgetSocial();
    void StartRegistration(std::optional<SocialFinishResponse> outcome);
    // The stages and their canvas beneath the views; all of them off while the login view shows.
    void MakeStages();
    void StagesOff();
    std::shared_ptr<StageSet> _stages;

    std::unique_ptr<WebRequestTransport> _http;
    std::unique_ptr<JsonTextCodec> _json;
    std::unique_ptr<PrefsTokenStore> _tokens;
    std::unique_ptr<ServerClock> _clock;
    std::unique_ptr<ApiClient> _api;
    std::unique_ptr<LiveChannel> _live;
    std::optional<std::stop_source> _life;
    QString _apiBaseUrl;
    bool _unsafeBuild = false;
    bool _updateRequired = false;
    bool _inGame = false;
    static bool _autoLoginUsed;
    bool _loginSignalled = false;
    QPointer<RegistrationFlow> _registration;
    // The current village screen, released when the login view shows or a re-entry replaces it;
    // work it started keeps it alive until that work ends.
    std::shared_ptr<VillageScreen> _screen;
    // ---- end of start-up ----

    // ---- Entry views, splash, entry backdrop and screen fitting (GameAppViews.cpp) ----
public:
    static constexpr double CompactAspect = ScreenFit::CompactAspect;
    static constexpr double WidthMatchedFrom = ScreenFit::WidthMatchedFrom;

    // Replaces the whole UI under the root by the layout "Kavrolin/" + view.
    void Show(const QString &view);
    // Covers the screen for the first 2.5 seconds.
    void Splash();
    // Gives an entry view the animated backdrop, else the still picture.
    void EntryBackdrop(QWidget *tree);
    // The handler of every geometry change of the root.
    void FitToScreen();
    // Chooses the panel's match value for the aspect.
    void MatchToScreen(double aspect);
    // Margins that keep the edge elements clear of notches and rounded corners.
    void KeepClearOfNotch();
    // Product name and application version as the foot of the login view and the splash show.
    static QString Edition();

    const UiDocument &Document() const { return _document; }

private:
    UiDocument _document;
    QPointer<QWidget> _root;
    std::shared_ptr<PanelSettings> _ownPanel;
    // ---- end of entry views ----
};
