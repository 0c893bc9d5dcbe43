/*
 * Seals and opens texts by calling static Java methods over JNI. Both directions go through
 * CallVault and differ in the method name and in how a Java exception is reported. A null from
 * Java becomes an empty optional, while failures become exceptions with fixed messages. Off
 * Android both calls throw at once.
 */
#include "TokenVaultBridge.h"

#if defined(Q_OS_ANDROID)
#include <QJniEnvironment>
#include <QJniObject>
#endif

namespace {

#if defined(Q_OS_ANDROID)
enum class Call { Seal, Open };

// Plain JNI so that a Java exception is seen (and cleared without being printed: its
// message could quote the text) before anything else runs.
std::optional<QString> CallVault(Call call, const QString &text)
{
    QJniEnvironment env;
    if (!env.isValid())
        throw VaultUnavailable("no Java environment");
    jclass vault = env.findClass(JavaTokenVaultBridge::JavaClass);
    // A pending Java exception makes most further JNI calls illegal, so it is cleared before the
    // throw.
    if (!vault || env->ExceptionCheck()) {
        env->ExceptionClear();
        throw VaultUnavailable("vault class missing");
    }
    const char *method = call == Call::Seal ? "seal" : "open";
    jmethodID id = env->GetStaticMethodID(vault, method, "(Ljava/lang/String;)Ljava/lang/String;");
    if (!id || env->ExceptionCheck()) {
        env->ExceptionClear();
        throw VaultUnavailable("vault method missing");
    }
    const QJniObject arg = QJniObject::fromString(text);
    jobject result = env->CallStaticObjectMethod(vault, id, arg.object<jstring>());
    if (env->ExceptionCheck()) {
        // The reference is taken before clearing, since afterwards ExceptionOccurred returns null
        // and the type could not be tested.
        jthrowable thrown = env->ExceptionOccurred();
        env->ExceptionClear();
        bool format = false;
        if (thrown) {
            jclass bad = env->FindClass("java/lang/IllegalArgumentException");
            if (bad) {
                format = env->IsInstanceOf(thrown, bad);
                env->DeleteLocalRef(bad);
            }
            // Clears what a failed FindClass may have raised.
            env->ExceptionClear();
            env->DeleteLocalRef(thrown);
        }
        if (result)
            env->DeleteLocalRef(result);
        // Only "open" reads a sealed text, so the same Java exception from "seal" counts as an
        // unavailable vault.
        if (format && call == Call::Open)
            throw VaultFormatError("sealed text malformed");
        throw VaultUnavailable("vault call failed");
    }
    if (!result)
        return std::nullopt;
    // fromLocalRef takes over the local reference, so no DeleteLocalRef follows.
    const QJniObject plain = QJniObject::fromLocalRef(result);
    return plain.toString();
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
