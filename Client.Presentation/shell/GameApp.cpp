#include "shell/GameApp.h"

#include "ui/Assets.h"

GameApp::GameApp(UiDocument document, QObject *parent)
    : QObject(parent)
    , _document(std::move(document))
    , _root(_document.Root)
{
}

GameApp::~GameApp() = default;

std::shared_ptr<PanelSettings> UiDocument::PanelFromAsset()
{
    const auto text = Assets::Text(QStringLiteral("Kavrolin/panel-settings"));
    if (!text)
        return nullptr;
    const auto parsed = PanelSettings::Parse(text->toUtf8());
    return parsed ? std::make_shared<PanelSettings>(*parsed) : nullptr;
}
