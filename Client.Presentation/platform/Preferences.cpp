/*
 * Keeps preferences in a per-user INI store through QSettings, hidden in Impl so that the header
 * needs no QSettings. Keys pass through Checked first, so a bad key throws from reads as well as
 * from writes.
 */
#include "Preferences.h"

#include <QSettings>

struct SettingsPreferences::Impl {
    QSettings settings { QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillstep"),
        QStringLiteral("Kavrolin") };
};

namespace {

// Keys hold "-" and "."; QSettings treats "/" as a group separator, which no key of ours uses.
QString Checked(const QString &key)
{
    // An empty key must not get through: QSettings::remove with an empty string deletes all keys
    // of the current group, here the whole store. A backslash is refused because QSettings turns
    // it into a slash.
    if (key.isEmpty() || key.contains(QLatin1Char('/')) || key.contains(QLatin1Char('\\')))
        throw PreferencesError("bad preference key");
    return key;
}

} // namespace

SettingsPreferences::SettingsPreferences()
    : _impl(std::make_unique<Impl>())
{
}

// Defined here, where Impl is complete, as unique_ptr needs the full type to delete it.
SettingsPreferences::~SettingsPreferences() = default;

bool SettingsPreferences::Has(const QString &key) const
{
    return _impl->settings.contains(Checked(key));
}

QString SettingsPreferences::GetString(const QString &key) const
{
    const QVariant v = _impl->settings.value(Checked(key));
    return v.isValid() ? v.toString() : QString();
}

void SettingsPreferences::SetString(const QString &key, const QString &value)
{
    _impl->settings.setValue(Checked(key), value);
}

qint64 SettingsPreferences::GetInt(const QString &key, qint64 fallback) const
{
    const QVariant v = _impl->settings.value(Checked(key));
    if (!v.isValid())
        return fallback;
    bool ok = false;
    // INI values come back as text and are parsed here; "abc" clears ok and yields the fallback.
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : fallback;
}

void SettingsPreferences::SetInt(const QString &key, qint64 value)
{
    _impl->settings.setValue(Checked(key), value);
}

void SettingsPreferences::Remove(const QString &key)
{
    _impl->settings.remove(Checked(key));
}

void SettingsPreferences::Save()
{
    _impl->settings.sync();
    // sync returns nothing, so a failure shows only in status.
    if (_impl->settings.status() != QSettings::NoError)
        throw PreferencesError("preferences could not be written");
}
