#pragma once

#include <QString>

// The request methods the operations send (the ApiClient*.cpp files).
namespace apimethods {

inline const QString Get = QStringLiteral("GET");
inline const QString Post = QStringLiteral("POST");
inline const QString Put = QStringLiteral("PUT");
inline const QString Delete = QStringLiteral("DELETE");

} // namespace apimethods
