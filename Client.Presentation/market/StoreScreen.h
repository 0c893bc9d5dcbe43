#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class IScreenHost;

// The gold store, an overlay of its own inside the village view.
class StoreScreen {
public:
    explicit StoreScreen(IScreenHost *host);

    // Remembers the tab, closes the work sheet and shows the store.
    void Open(const QString &tab);
    // Replaces any store overlay with a new one inside "village" and loads it.
    void Show();
    void Close();
    // Forgets the overlay without removing it from the UI.
    void Forget();
    bool IsShown() const { return _shown; }
    QString Tab() const { return _tab; }

private:
    IScreenHost *_host;
    QString _tab = QStringLiteral("balance");
    QPointer<QWidget> _overlay;
    bool _shown = false;
};
