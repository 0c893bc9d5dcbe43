#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

// A failure of the device's preference store.
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stored preferences: strings and integers by key. Any call may throw PreferencesError.
class IPreferences {
public:
    virtual ~IPreferences() = default;
    virtual bool Has(const QString &key) const = 0;
    // "" when absent.
    virtual QString GetString(const QString &key) const = 0;
    virtual void SetString(const QString &key, const QString &value) = 0;
    // fallback when absent or not an integer.
    virtual qint64 GetInt(const QString &key, qint64 fallback = 0) const = 0;
    virtual void SetInt(const QString &key, qint64 value) = 0;
    virtual void Remove(const QString &key) = 0;
    // Writes the changed values to the device.
    virtual void Save() = 0;
};

// Over QSettings in the user's scope.
class SettingsPreferences final : public IPreferences {
public:
    SettingsPreferences();
    ~SettingsPreferences() override;
    bool Has(const QString &key) const override;
    QString GetString(const QString &key) const override;
    void SetString(const QString &key, const QString &value) override;
    qint64 GetInt(const QString &key, qint64 fallback) const override;
    void SetInt(const QString &key, qint64 value) override;
    void Remove(const QString &key) override;
    void Save() override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
