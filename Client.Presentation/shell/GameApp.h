#pragma once

#include "ApiResult.h"

#include <QString>

class GameApp {
public:
    // The Arabic text of a failed server call, by its failure and the server's code.
    static QString Describe(ApiFailure failure, const QString &code);
};
