/*
 * Keeps a list of entries, each tying a set of panel keys to a load action and a back action. Find
 * scans it in the order of adding, so when two entries share a key the earlier one wins, and an
 * unknown key gives null.
 */
#include "host/PanelRegistry.h"

#include "host/FeatureScreens.h"
#include "host/IScreenHost.h"

void PanelRegistry::Close(FeatureScreens &screens, const QString &)
{
    screens.Host()->CloseWork();
}

void PanelRegistry::Add(QStringList keys, Load load, Back back)
{
    _entries.push_back(Entry { std::move(keys), std::move(load), std::move(back) });
}

void PanelRegistry::Add(std::initializer_list<QLatin1StringView> keys, Load load, Back back)
{
    Add(Keys(keys), std::move(load), std::move(back));
}

void PanelRegistry::AddShown(
    std::initializer_list<QLatin1StringView> keys, std::function<void(FeatureScreens &screens)> show)
{
    Add(
        keys,
        [show = std::move(show)](FeatureScreens &screens, QString, qint64) {
            // The work sheet is closed before the screen is shown, so the close cannot act on what
            // show opens. Nothing is left to await, hence the completed task.
            screens.Host()->CloseWork();
            show(screens);
            return IWorkSheet::Completed();
        },
        Close);
}

QStringList PanelRegistry::Keys(std::initializer_list<QLatin1StringView> keys)
{
    QStringList list;
    for (QLatin1StringView key : keys)
        list << QString(key);
    return list;
}

const PanelRegistry::Entry *PanelRegistry::Find(const QString &panel) const
{
    for (const Entry &entry : _entries)
        if (entry.keys.contains(panel))
            return &entry;
    return nullptr;
}
