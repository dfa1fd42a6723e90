#pragma once

#include "library/ports.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace padwright {

// The preferences port on QSettings. Keys are used exactly as given. Text-based stores (the INI
// files of Linux and Windows) keep no types, so a value is accepted when it is stored with its
// type or as text that spells one: "true"/"false" for a flag, a number, an integer, a list of
// integers. Bytes must be stored as bytes ("@ByteArray(…)" in an INI file). An empty integer
// list is stored as no value. Every write is flushed to disk at once.
class QtPreferences final : public Preferences {
public:
    // The user's settings of organization and application "Padwright".
    QtPreferences();
    // The settings in one INI file, for tests and tools.
    explicit QtPreferences(const QString& iniFile);

    std::optional<bool> boolValue(std::string_view key) const override;
    std::optional<double> doubleValue(std::string_view key) const override;
    std::optional<std::int64_t> integerValue(std::string_view key) const override;
    std::optional<std::vector<std::int64_t>> integerList(std::string_view key) const override;
    std::optional<Bytes> bytesValue(std::string_view key) const override;
    // A text value; other types read as absent. Not part of the port: for settings of the
    // application itself.
    std::optional<QString> textValue(std::string_view key) const;

    void setBool(std::string_view key, bool value) override;
    void setDouble(std::string_view key, double value) override;
    void setInteger(std::string_view key, std::int64_t value) override;
    void setIntegerList(std::string_view key, const std::vector<std::int64_t>& value) override;
    void setBytes(std::string_view key, const Bytes& value) override;

    QSettings& settings() { return *settings_; }

private:
    QVariant value(std::string_view key) const;
    void store(std::string_view key, const QVariant& value);

    std::unique_ptr<QSettings> settings_;
};

} // namespace padwright
