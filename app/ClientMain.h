#pragma once

#include <functional>

class GameApp;
class RootWindow;

// The client's start: the application, its phone-shaped root window and the game. The
// executable passes nothing; a benchmark driver built from the same parts is handed the game
// and its window before the window is shown.
int ClientMain(int argc, char **argv, const std::function<void(GameApp &, RootWindow &)> &extend = {});
