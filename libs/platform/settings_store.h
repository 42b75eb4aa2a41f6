#pragma once
// Small user preferences that outlive the application: the last user name, "remember me",
// recently used folders. Secrets never go here; they belong in the CredentialStore.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

namespace platform {

class SettingsStore {
public:
    using Interface = SettingsStore;
    virtual ~SettingsStore() = default;

    // Each getter gives std::nullopt when the key is missing or holds another kind of value.
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<QStringList> getStringList(const QString& key) const = 0;
    virtual std::optional<bool> getBool(const QString& key) const = 0;

    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setStringList(const QString& key, const QStringList& value) = 0;
    virtual void setBool(const QString& key, bool value) = 0;

    virtual void remove(const QString& key) = 0;
    virtual bool contains(const QString& key) const = 0;
};

// Preferences kept by QSettings: the application's organisation and application name in the
// platform's native place (the registry on Windows, an INI file elsewhere), or a given INI file.
// Every change is written through at once, so a crash loses nothing.
class QSettingsStore : public SettingsStore {
public:
    QSettingsStore();
    explicit QSettingsStore(const QString& iniFilePath);
    ~QSettingsStore() override;

    std::optional<QString> getString(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void setBool(const QString& key, bool value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;

    QString fileName() const;

private:
    void write(const QString& key, const QVariant& value);

    std::unique_ptr<QSettings> settings_;
};

// Preferences held in memory only, with the value kinds kept apart.
class MemorySettingsStore : public SettingsStore {
public:
    std::optional<QString> getString(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void setBool(const QString& key, bool value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;

private:
    QHash<QString, QVariant> values_;
};

} // namespace platform
