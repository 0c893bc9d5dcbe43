#pragma once

#include <functional>

class QWidget;

// Runs an action when the element is tapped: pressed and released inside it, anywhere
// on it (its children included, unless they take the press themselves).
class Tap {
public:
    static void On(QWidget *w, std::function<void()> action);
};
