#pragma once

#include "Box.h"

// The UI root: a window laid out right to left, carrying the class "app" and the theme
// style sheet "Kavrolin/Theme" (which also picks the font). Views fill it as a column;
// overlays are placed over it. The root sets the panel scale from its size once the size
// has settled (at most once per event-loop turn) and applies the theme at that scale.
class RootWindow : public Box {
    Q_OBJECT
public:
    // Whether the theme's game areas are applied from the start or once the game is entered.
    enum class GameAreas { Now, WhenEntered };
    explicit RootWindow(QWidget *parent = nullptr, GameAreas areas = GameAreas::Now);
    ~RootWindow() override;
    // Reads the theme again (a missing theme leaves the widgets' own look).
    void ApplyTheme();
    // The theme's text, its pictures pointing at their files (Assets::SheetUrls).
    static QString ThemeText();
    // The theme without its game areas (those headed "/* ==== "), the rest in its order.
    static QString WithoutGameAreas(const QString &theme);
    // Applies the game areas too, once; every widget of the root takes them.
    void AddGameAreas();
    bool HasGameAreas() const { return _gameAreas; }
    // Sets the panel scale for the current size now (normally done after a resize settles).
    void Rescale();
    // The root's size in reference pixels.
    QSizeF ReferenceSize() const;

signals:
    void Rescaled(double scale);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // After the first frame every installed font joins the client's own (Fonts::Widen).
    void paintEvent(QPaintEvent *event) override;

private:
    // Asks for one rescale at the next turn of the event loop.
    void Settle();
    void SetSheet();
    bool _settling = false;
    bool _painted = false;
    bool _gameAreas = true;
    QString _themeText;
    double _themeScale = 0;
};
