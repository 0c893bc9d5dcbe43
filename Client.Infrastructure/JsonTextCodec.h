#pragma once

#include "IJsonCodec.h"

// The codec over Qt's JSON parser; writing is the generic writer's.
class JsonTextCodec : public IJsonCodec {
protected:
    QJsonValue Parse(const QByteArray &json) const override;
    bool ScansText() const override { return true; }
};
