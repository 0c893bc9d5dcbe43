#pragma once

#include "RunRecorder.h"
#include "ScreenRig.h"
#include "TestAsync.h"
#include "kit/UiKit.h"
#include "shell/GameApp.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Dropdown.h"
#include "ui/Element.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"
#include "village/VillageScreen.h"
#include "world/WarScreen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QTextLayout>
#include <QtTest>

// The war screen on the test host, over the real client and a scripted transport that answers
// by method and path ("GET villages/1001/buildings/39/rally"); unknown paths answer "{}".
struct WarFix : ScreenRig {
    static constexpr qint64 Village = 1001;
    static constexpr qint64 Slot = 39;

    // Owned, so a test can delete the screen while its work runs.
    std::unique_ptr<WarScreen> owned = std::make_unique<WarScreen>(&host);
    WarScreen &war = *owned;

    WarFix() { host.Serve(owned, { "rally", "send", "farms", "simulator", "back" }); }

    // Opens the rally point's sheet, then the war panel in place.
    void Open(const QString &panel)
    {
        host.OpenWork(QStringLiteral("rally"), Slot, QStringLiteral("نقطة التجمّع"));
        if (panel != QLatin1String("rally"))
            host.OpenWar(panel);
        Pump();
    }
};

inline QJsonObject Unit(qint32 id, const QString &name, std::optional<qint64> count)
{
    QJsonObject o { { "troopId", id }, { "name", name } };
    if (count)
        o.insert("count", *count);
    return o;
}

inline QJsonObject Merged(QJsonObject a, const QJsonObject &b)
{
    for (auto it = b.begin(); it != b.end(); ++it)
        a.insert(it.key(), it.value());
    return a;
}

// Where the character at index stands when the label's text is laid out on one line in the
// label's direction (its left edge in the line).
inline qreal VisualX(const QLabel *label, int index)
{
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setTextDirection(label->layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    const qreal a = line.cursorToX(index);
    const qreal b = line.cursorToX(index + 1);
    return std::min(a, b);
}
