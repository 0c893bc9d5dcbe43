/*
 * Builds the application object around its UI document, hands out plain pointers to the client and
 * channel it owns, and parses the panel settings asset.
 */
#include "shell/GameApp.h"

#include "ApiClient.h"
#include "JsonTextCodec.h"
#include "LiveChannel.h"
#include "ServerClock.h"
#include "WebRequestTransport.h"
#include "shell/PrefsTokenStore.h"
#include "ui/Assets.h"

GameApp::GameApp(UiDocument document, QObject *parent)
    : QObject(parent)
    , _document(std::move(document))
    , _root(_document.Root)
{
}

// Defined here because the header only forward-declares the owned types, and unique_ptr needs them
// complete to delete them.
GameApp::~GameApp() = default;

ApiClient *GameApp::Api() const
{
    return _api.get();
}

LiveChannel *GameApp::Live() const
{
    return _live.get();
}

std::shared_ptr<PanelSettings> UiDocument::PanelFromAsset()
{
    const auto text = Assets::Text(QStringLiteral("Kavrolin/panel-settings"));
    if (!text)
        return nullptr;
    const auto parsed = PanelSettings::Parse(text->toUtf8());
    return parsed ? std::make_shared<PanelSettings>(*parsed) : nullptr;
}
