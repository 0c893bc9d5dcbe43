#pragma once

#include "ApiResult.h"

#include <QString>

#include <optional>

// The one wording of failures, Arabic, for reads, orders, sign-in and every screen. Which text
// a screen shows depends on what failed:
//   Describe(failure, code)   connection, session, entry and registration codes; else the
//                             session-end text for SignedOut and the server-error text
//   Provider(failure, code)   provider sign-in and linking codes, else Describe
//   Reason(code, readyIn)     refusal codes of orders (the field sheet's block codes too)
//   WarReason(result)         any server call of a screen: connection texts, else the server's
//                             message (not for "not_found"), else Reason
//   WorkReason(result)        the village's own orders: as WarReason, never the server's message
// A failure never reads as a blank: with nothing else to say it gets Describe's text.
struct FailureText {
    static QString Describe(ApiFailure failure, const QString &code);
    static QString Provider(ApiFailure failure, const QString &code);
    // readyIn is the wait until the resources suffice (0 unknown). No code at all reads as an
    // unknown one; an empty code gives an empty text (nothing blocks).
    static QString Reason(const std::optional<QString> &code, qint64 readyIn = 0);
    static QString WarReason(const ApiOutcome &result);
    static QString WorkReason(const ApiOutcome &result);
};
