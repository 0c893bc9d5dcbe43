/*
 * Works out the numbers behind an animated backdrop from a running clock, a smoothed pointer lean
 * and a set of sparks. PointerAt only stores a target; Tick advances the clock, eases the lean
 * towards that target and steps each ember. FarScale, FarShift and NearShift are then computed
 * from that state without changing it. Cover and NearHeightPercent use no state, so they need no
 * Tick before them.
 */
#include "EntryStageModel.h"

#include <algorithm>
#include <cmath>

namespace {
double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}
} // namespace

EntryStageModel::Ember::Ember(std::int32_t seed)
    : _random(std::uint32_t(7919) * std::uint32_t(seed + 1))
{
    // Xorshift never leaves zero, and seed -1 would start it there, so zero is swapped for another
    // value.
    if (_random == 0)
        _random = 0x9e3779b9u;
}

// Uniform in [0, 1).
double EntryStageModel::Ember::Draw()
{
    _random ^= _random << 13;
    _random ^= _random >> 17;
    _random ^= _random << 5;
    return double(_random >> 8) / double(1u << 24);
}

void EntryStageModel::Ember::Born(QSizeF screen)
{
    const double w = screen.width();
    const double h = screen.height();
    const double r1 = Draw(), r2 = Draw(), r3 = Draw(), r4 = Draw(), r5 = Draw(), r6 = Draw();
    _size = 6 + 10 * r1;
    _at = QPointF(0.75 * w * r2, h * (0.75 + 0.3 * r3));
    _speed = 30 + 55 * r4;
    _drift = 12 + 22 * r5;
    _life = 0;
    _phase = 6.28 * r6;
}

void EntryStageModel::Ember::Step(double dt, QSizeF screen)
{
    const double w = screen.width();
    const double h = screen.height();
    if (w <= 0 || h <= 0)
        return;
    // A new ember has life -1, so its first step with a real screen places it; later it is reborn
    // once it is more than its size above the top.
    if (_life < 0 || _at.y() < -_size)
        Born(screen);
    _life += dt;
    _at.ry() -= _speed * dt;
    _at.rx() += _drift * std::sin(1.3 * _life + _phase) * dt;
    // Full until y / h falls below 0.625 (1.6 * 0.625 = 1), then fading to 0 at the top edge.
    const double a = Clamp01(1.6 * Clamp01(_at.y() / h));
    const double b = Clamp01(1.5 * _life);
    const double f = 0.55 + 0.45 * std::sin(4 * _life + _phase);
    _opacity = a * b * f;
}

EntryStageModel::EntryStageModel()
{
    _embers.reserve(EmberCount);
    for (int i = 0; i < EmberCount; ++i)
        _embers.emplace_back(i);
}

std::optional<QRectF> EntryStageModel::Cover(QSizeF screen)
{
    const double w = screen.width();
    const double h = screen.height();
    if (w <= 0 || h <= 0)
        return std::nullopt;
    const double scale = std::max(w / ArtWidth, h / ArtHeight) * 1.06;
    const double artW = scale * ArtWidth;
    const double artH = scale * ArtHeight;
    const double focus = w / h >= 1 ? w * FocusX : w * 0.5;
    // A 1920 x 1080 screen gives scale 0.53, artW 2035.2 and left 576 - 610.56 = -34.56, within
    // the bounds -115.2 and 0 that leave no gap at either side.
    const double left = std::clamp(focus - artW * FocusX, w - artW, 0.0);
    return QRectF(left, h - artH, artW, artH);
}

std::optional<double> EntryStageModel::NearHeightPercent(QSizeF picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return std::nullopt;
    return picture.height() * 100 * ArtWidth / picture.width() / ArtHeight;
}

void EntryStageModel::PointerAt(QPointF pos, QSizeF screen)
{
    if (screen.width() <= 0 || screen.height() <= 0)
        return;
    _leanTarget = QPointF(pos.x() / screen.width() - 0.5, pos.y() / screen.height() - 0.5);
}

void EntryStageModel::Tick(QSizeF screen)
{
    _time += TickSeconds;
    // Closes 6 percent of the remaining gap per tick, so about half of it in 11 ticks.
    _lean += (_leanTarget - _lean) * 0.06;
    for (auto &ember : _embers)
        ember.Step(TickSeconds, screen);
}

double EntryStageModel::FarScale() const
{
    return 1 + 0.018 * (0.5 * std::sin(0.21 * _time) + 0.5);
}

QPointF EntryStageModel::FarShift() const
{
    const double c = 6 * std::sin(0.13 * _time);
    return QPointF(c - 10 * _lean.x(), -6 * _lean.y());
}

QPointF EntryStageModel::NearShift() const
{
    const double c = 6 * std::sin(0.13 * _time);
    return QPointF(1.8 * c - 26 * _lean.x(), 1.2 * std::sin(0.6 * _time) - 10 * _lean.y());
}
