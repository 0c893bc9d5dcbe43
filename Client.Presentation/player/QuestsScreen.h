#pragma once

#include <QString>

#include <optional>

class IScreenHost;

// The task guide, the sheet screen "quests".
class QuestsScreen {
public:
    explicit QuestsScreen(IScreenHost *host);

    // Opens (or refills) the sheet and asks for the guide, with the answer when one is given.
    void Open(std::optional<QString> answer);

private:
    IScreenHost *_host;
};
