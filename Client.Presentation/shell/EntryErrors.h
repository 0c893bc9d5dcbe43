#pragma once

#include "ApiResult.h"
#include "kit/Dialogs.h"
#include "ui/TextField.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// The text fields of an entry form that an error may point at; each may be absent.
struct EntryFields {
    QPointer<TextField> Name;
    QPointer<TextField> Email;
    QPointer<TextField> Password;
};

// How an entry form presents a failed server call: under the field that the code
// names, or in a dialog whose kind, title and buttons follow the failure and the code.
class EntryErrors {
public:
    // retry: empty for none.
    static void Present(QWidget *root, ApiFailure failure, const QString &code, int retryAfterSeconds,
        const EntryFields &fields, std::function<void()> retry);
    template <class T>
    static void Present(
        QWidget *root, const ApiResult<T> &result, const EntryFields &fields, std::function<void()> retry)
    {
        Present(root, result.Failure(), result.Code(), result.RetryAfterSeconds(), fields, std::move(retry));
    }
    static TextField *OnField(const QString &code, const EntryFields &fields);
    static DialogSpec Dialog(ApiFailure failure, const QString &code, int retryAfterSeconds,
        const QString &words, std::function<void()> retry);
};
