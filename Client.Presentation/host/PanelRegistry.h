#pragma once

#include "host/FeatureScreens.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <QLatin1StringView>

#include <functional>
#include <initializer_list>
#include <vector>

class IScreenHost;

// The work panels by key: what loads each and what its back button does. Every feature folder
// registers its own panels (each screen's Register), and the host routes through this table.
class PanelRegistry {
public:
    // Loads the panel at the slot and draws it through the host's drawing gate.
    using Load = std::function<QCoro::Task<void>(FeatureScreens &screens, QString panel, qint64 slot)>;
    // The back button on the panel.
    using Back = std::function<void(FeatureScreens &screens, const QString &panel)>;

    struct Entry {
        QStringList keys;
        Load load;
        // None: back to the card of the panel's building.
        Back back;
    };

    // The back rule of a panel that belongs to no building: the work sheet closes.
    static void Close(FeatureScreens &screens, const QString &panel);

    // The loader that hands the panel to screen S's LoadAsync, and the back rule of S's Back.
    template <class S> static Load LoadOf()
    {
        return [](FeatureScreens &screens, QString panel, qint64 slot) {
            return screens.Get<S>().LoadAsync(std::move(panel), slot);
        };
    }
    template <class S> static Back BackOf()
    {
        return [](FeatureScreens &screens, const QString &) { screens.Get<S>().Back(); };
    }

    void Add(QStringList keys, Load load, Back back = {});
    void Add(std::initializer_list<QLatin1StringView> keys, Load load, Back back = {});
    static QStringList Keys(std::initializer_list<QLatin1StringView> keys);
    // A key that closes the work sheet and shows a screen of its own (an overlay or a sheet
    // screen); its back button closes the sheet.
    void AddShown(
        std::initializer_list<QLatin1StringView> keys, std::function<void(FeatureScreens &screens)> show);
    // The entry of the panel key, or null.
    const Entry *Find(const QString &panel) const;

private:
    std::vector<Entry> _entries;
};
