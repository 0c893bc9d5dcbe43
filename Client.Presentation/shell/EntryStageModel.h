#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <vector>

// The motion of the animated entry backdrop: the art box that covers the screen, the drift and
// breathing of the two layers, the pointer's parallax and the rising sparks. Painting is the
// widget's; everything here is plain numbers.
class EntryStageModel {
public:
    static constexpr double ArtWidth = 3840;
    static constexpr double ArtHeight = 2160;
    static constexpr double FocusX = 0.3;
    static constexpr int EmberCount = 16;
    static constexpr double TickSeconds = 0.033;

    // One spark.
    class Ember {
    public:
        explicit Ember(std::int32_t seed);
        void Born(QSizeF screen);
        void Step(double dt, QSizeF screen);

        QPointF At() const { return _at; }
        double Size() const { return _size; }
        double Life() const { return _life; }
        double Speed() const { return _speed; }
        double Drift() const { return _drift; }
        double Phase() const { return _phase; }
        double Opacity() const { return _opacity; }

    private:
        double Draw();

        std::uint32_t _random; // xorshift state
        QPointF _at;
        double _speed = 0;
        double _drift = 0;
        double _phase = 0;
        double _size = 0;
        double _life = -1;
        double _opacity = 0;
    };

    EntryStageModel();

    // The art box for a screen of that laid-out size, or none when there is nothing to cover.
    static std::optional<QRectF> Cover(QSizeF screen);
    // The near layer's height in percent of the art box, from the picture's size (none for an
    // empty picture).
    static std::optional<double> NearHeightPercent(QSizeF picture);

    // The pointer at pos in a screen of that size sets where the lean moves to.
    void PointerAt(QPointF pos, QSizeF screen);
    // One animation step of TickSeconds.
    void Tick(QSizeF screen);

    double Time() const { return _time; }
    QPointF Lean() const { return _lean; }
    QPointF LeanTarget() const { return _leanTarget; }
    double FarScale() const;
    QPointF FarShift() const; // pixels, x sideways, y down
    QPointF NearShift() const; // pixels, x sideways, y down
    const std::vector<Ember> &Embers() const { return _embers; }

private:
    QPointF _lean;
    QPointF _leanTarget;
    double _time = 0;
    std::vector<Ember> _embers;
};
