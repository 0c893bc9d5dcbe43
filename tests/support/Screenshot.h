#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

class StageCanvas;

// Pictures of widgets for looking at, kept under build/test-output/.
namespace Screenshot {

inline constexpr QSize Phone { 1080, 1920 }; // the reference resolution, scale 1
inline constexpr QSize HalfPhone { 540, 960 };
inline constexpr QSize Landscape { 1280, 800 }; // a landscape window, both ratios blended

// The output folder, made when missing.
QString Folder();
// Resizes the widget, lets its layouts and posted work settle, and renders it.
QImage Grab(QWidget *widget, QSize size);
// The file "NAME-WxH.png" in the folder.
QString FileFor(const QString &name, QSize size);
// Grabs at the size and saves it as FileFor(name, size); the picture, null when it could not be saved.
QImage Save(QWidget *widget, const QString &name, QSize size);
// Saves a picture as FileFor(name, its size); false when it could not be saved.
bool SaveImage(const QImage &image, const QString &name);
// One frame of a stage canvas painted over a background, as the window would show it.
QImage PaintCanvas(StageCanvas &canvas, QSize size, const QColor &background = Qt::transparent);
// Saves at both phone sizes (1080x1920, then 540x960); false when one could not be saved.
bool SavePhoneSizes(QWidget *widget, const QString &name);
// Saves at both phone sizes and in the landscape window; false when one could not be saved.
bool SaveAllSizes(QWidget *widget, const QString &name);
// The largest difference of any channel between two pictures of one size; -1 when the sizes
// differ. Translucent layers blended in another order may round a step or two apart.
int Difference(const QImage &a, const QImage &b);

} // namespace Screenshot
