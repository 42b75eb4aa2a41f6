#include "platform/settings_store.h"

#include <QDebug>
#include <QSettings>

namespace platform {

QSettingsStore::QSettingsStore() : settings_(std::make_unique<QSettings>()) {}

QSettingsStore::QSettingsStore(const QString& iniFilePath)
    : settings_(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
{
}

QSettingsStore::~QSettingsStore() = default;

QString QSettingsStore::fileName() const { return settings_->fileName(); }

std::optional<QString> QSettingsStore::getString(const QString& key) const
{
    if (!settings_->contains(key))
        return std::nullopt;
    const QVariant value = settings_->value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

std::optional<QStringList> QSettingsStore::getStringList(const QString& key) const
{
    if (!settings_->contains(key))
        return std::nullopt;
    const QVariant value = settings_->value(key);
    // INI files keep an empty list as an invalid value and a one-item list as a plain string.
    if (!value.isValid())
        return QStringList{};
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QString)
        return value.toStringList();
    return std::nullopt;
}

std::optional<bool> QSettingsStore::getBool(const QString& key) const
{
    if (!settings_->contains(key))
        return std::nullopt;
    const QVariant value = settings_->value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Text-based formats give booleans back as text.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == u"true" || text == u"1")
            return true;
        if (text == u"false" || text == u"0")
            return false;
    }
    return std::nullopt;
}

void QSettingsStore::setString(const QString& key, const QString& value) { write(key, value); }

void QSettingsStore::setStringList(const QString& key, const QStringList& value) { write(key, value); }

void QSettingsStore::setBool(const QString& key, bool value) { write(key, value); }

void QSettingsStore::remove(const QString& key)
{
    settings_->remove(key);
    settings_->sync();
}

bool QSettingsStore::contains(const QString& key) const { return settings_->contains(key); }

void QSettingsStore::write(const QString& key, const QVariant& value)
{
    settings_->setValue(key, value);
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        qWarning() << "[Settings] could not write" << settings_->fileName();
}

std::optional<QString> MemorySettingsStore::getString(const QString& key) const
{
    const auto found = values_.constFind(key);
    if (found == values_.cend() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

std::optional<QStringList> MemorySettingsStore::getStringList(const QString& key) const
{
    const auto found = values_.constFind(key);
    if (found == values_.cend() || found->typeId() != QMetaType::QStringList)
        return std::nullopt;
    return found->toStringList();
}

std::optional<bool> MemorySettingsStore::getBool(const QString& key) const
{
    const auto found = values_.constFind(key);
    if (found == values_.cend() || found->typeId() != QMetaType::Bool)
        return std::nullopt;
    return found->toBool();
}

void MemorySettingsStore::setString(const QString& key, const QString& value) { values_.insert(key, value); }

void MemorySettingsStore::setStringList(const QString& key, const QStringList& value) { values_.insert(key, value); }

void MemorySettingsStore::setBool(const QString& key, bool value) { values_.insert(key, value); }

void MemorySettingsStore::remove(const QString& key) { values_.remove(key); }

bool MemorySettingsStore::contains(const QString& key) const { return values_.contains(key); }

} // namespace platform
