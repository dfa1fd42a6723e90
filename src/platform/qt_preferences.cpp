/*
 * Reads and writes typed settings over QSettings. Each getter fetches a QVariant through value and
 * tests its stored type before converting, because QVariant's own conversions would quietly turn
 * unsuitable values into 0 or false. What fits neither the type nor its text form comes back as
 * nullopt, so a caller can tell a missing or malformed setting from a real zero. Setters go
 * through store, apart from the empty list, which removes its key.
 */
#include "platform/qt_preferences.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>


namespace padwright {

namespace {

QString keyText(std::string_view key) {
    // The length is passed because a string_view need not end in a zero.
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString;
}

bool isIntegerType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Takes a stored integer or decimal text with optional surrounding spaces: " 42 " gives 42, while
// "1.5", "0x1F" and numbers too large for 64 bits give nothing. A stored double is not rounded; it
// counts as absent.
std::optional<std::int64_t> integerOf(const QVariant& v) {
    if (isIntegerType(v)) {
        bool ok = false;
        qlonglong n = v.toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(n) : std::nullopt;
    }
    if (isText(v)) {
        bool ok = false;
        qlonglong n = v.toString().trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<std::int64_t>(n) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QtPreferences::QtPreferences()
    : settings_(std::make_unique<QSettings>(QStringLiteral("Padwright"),
                                            QStringLiteral("Padwright"))) {}

QtPreferences::QtPreferences(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

QVariant QtPreferences::value(std::string_view key) const {
    // A missing key yields an invalid QVariant, which matches none of the getters' type tests and
    // so ends as nullopt.
    return settings_->value(keyText(key));
}

void QtPreferences::store(std::string_view key, const QVariant& value) {
    settings_->setValue(keyText(key), value);
    // Besides writing, sync takes in changes other processes have made to the same settings.
    settings_->sync();
}

std::optional<bool> QtPreferences::boolValue(std::string_view key) const {
    QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The spelling must match exactly: "True" and "1" read as absent.
    if (isText(v)) {
        QString text = v.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<double> QtPreferences::doubleValue(std::string_view key) const {
    QVariant v = value(key);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return v.toDouble();
    // Whole numbers are tested apart from doubles because a setting such as 2 may have been stored
    // as an integer; it reads as 2.0.
    if (isIntegerType(v))
        return static_cast<double>(v.toLongLong());
    if (isText(v)) {
        bool ok = false;
        double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

std::optional<std::int64_t> QtPreferences::integerValue(std::string_view key) const {
    return integerOf(value(key));
}

std::optional<std::vector<std::int64_t>> QtPreferences::integerList(std::string_view key) const {
    QVariant v = value(key);
    QVariantList elements;
    if (v.typeId() == QMetaType::QVariantList) {
        elements = v.toList();
    } else if (v.typeId() == QMetaType::QStringList) {
        // Lists read from text arrive as strings; integerOf below parses each one, so "3" and "7"
        // give 3 and 7.
        for (const QString& s : v.toStringList())
            elements.push_back(s);
    } else if (isText(v) && integerOf(v)) {
        // A one-element list written by another program reads back as plain text.
        elements.push_back(v);
    } else {
        return std::nullopt;
    }
    std::vector<std::int64_t> list;
    list.reserve(static_cast<std::size_t>(elements.size()));
    for (const QVariant& element : elements) {
        auto n = integerOf(element);
        // One bad element rejects the whole list, so a caller never gets a shortened one with its
        // positions shifted.
        if (!n)
            return std::nullopt;
        list.push_back(*n);
    }
    return list;
}

std::optional<Bytes> QtPreferences::bytesValue(std::string_view key) const {
    QVariant v = value(key);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    QByteArray data = v.toByteArray();
    return Bytes(data.begin(), data.end());
}

std::optional<QString> QtPreferences::textValue(std::string_view key) const {
    QVariant v = value(key);
    if (!isText(v))
        return std::nullopt;
    return v.toString();
}

void QtPreferences::setBool(std::string_view key, bool value) {
    store(key, value);
}

void QtPreferences::setDouble(std::string_view key, double value) {
    store(key, value);
}

void QtPreferences::setInteger(std::string_view key, std::int64_t value) {
    // The cast selects a single QVariant constructor; where int64_t is long, passing it directly
    // would be ambiguous.
    store(key, static_cast<qlonglong>(value));
}

void QtPreferences::setIntegerList(std::string_view key, const std::vector<std::int64_t>& value) {
    // An INI file cannot hold an empty list (it would read back as nothing of any type), so an
    // empty list is stored as no value, in this run as after it.
    if (value.empty()) {
        // QSettings::remove also deletes any settings grouped beneath this key, so a list's key
        // must not double as a group name.
        settings_->remove(keyText(key));
        settings_->sync();
        return;
    }
    QVariantList list;
    for (std::int64_t n : value)
        list.push_back(static_cast<qlonglong>(n));
    store(key, list);
}

void QtPreferences::setBytes(std::string_view key, const Bytes& value) {
    // Copies the bytes by length, so zeros inside them survive.
    store(key, QByteArray(reinterpret_cast<const char*>(value.data()),
                          static_cast<qsizetype>(value.size())));
}

} // namespace padwright
