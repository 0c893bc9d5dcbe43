#pragma once

#include "ApiResult.h"
#include "shell/ScreenFit.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

// What the application is handed to show its UI in: the root element and the UI panel's
// settings (shared with the settings asset until the application makes its own copy).
struct UiDocument {
    QPointer<QWidget> Root;
    std::shared_ptr<PanelSettings> Panel;

    // The panel settings from the asset "Kavrolin/panel-settings", or null when it is missing.
    static std::shared_ptr<PanelSettings> PanelFromAsset();
};

// The application object.
class GameApp : public QObject {
    Q_OBJECT

public:
    explicit GameApp(UiDocument document, QObject *parent = nullptr);
    ~GameApp() override;

    // The Arabic text of a failed server call, by its failure and the server's code.
    static QString Describe(ApiFailure failure, const QString &code);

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
    // Sets the label's text and hides it while the text is empty.
    static void Say(QLabel *label, const QString &text);
    // Wires the show-password button "password-show" of the field "password" under root.
    static void PasswordToggle(QWidget *root);
    // Replays the sweep of every "primary-shine" element of the tree every 4200 ms.
    static void Shine(QWidget *tree);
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
