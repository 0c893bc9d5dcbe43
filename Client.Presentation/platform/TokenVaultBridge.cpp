#include "TokenVaultBridge.h"

#if defined(Q_OS_ANDROID)
#include <QJniEnvironment>
#include <QJniObject>
#endif

namespace {

#if defined(Q_OS_ANDROID)
enum class Call { Seal, Open };

// A fresh handle on the class for each call; local references go with the scope.
std::optional<QString> CallVault(Call call, const QString &text)
{
    QJniEnvironment env;
    if (!env.isValid())
        throw VaultUnavailable("no Java environment");
    const QJniObject arg = QJniObject::fromString(text);
    const char *method = call == Call::Seal ? "seal" : "open";
    const QJniObject result = QJniObject::callStaticObjectMethod(
        JavaTokenVaultBridge::JavaClass, method, "(Ljava/lang/String;)Ljava/lang/String;",
        arg.object<jstring>());
    if (env->ExceptionCheck()) {
        jthrowable thrown = env->ExceptionOccurred();
        env->ExceptionClear();
        bool format = false;
        if (thrown) {
            jclass bad = env->FindClass("java/lang/IllegalArgumentException");
            if (bad) {
                format = env->IsInstanceOf(thrown, bad);
                env->DeleteLocalRef(bad);
            } else {
                env->ExceptionClear();
            }
            env->DeleteLocalRef(thrown);
        }
        if (format && call == Call::Open)
            throw VaultFormatError("sealed text malformed");
        throw VaultUnavailable("vault call failed");
    }
    if (!result.isValid())
        return std::nullopt;
    return result.toString();
}
#endif

} // namespace

std::optional<QString> JavaTokenVaultBridge::Seal(const QString &plain)
{
#if defined(Q_OS_ANDROID)
    return CallVault(Call::Seal, plain);
#else
    Q_UNUSED(plain);
    throw VaultUnavailable("no vault on this platform");
#endif
}

std::optional<QString> JavaTokenVaultBridge::Open(const QString &sealedText)
{
#if defined(Q_OS_ANDROID)
    return CallVault(Call::Open, sealedText);
#else
    Q_UNUSED(sealedText);
    throw VaultUnavailable("no vault on this platform");
#endif
}
