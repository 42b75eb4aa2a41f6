#pragma once
// The choices a user made on a screen that the screen offers that user again when it opens anew:
// the room of the boarding recaps, the institution profile of the card screens. They are kept in
// memory for the run of the application, apart for each account (by its user id), so another
// account signed in on the same machine never opens on them and the account that made them finds
// them again after signing back in. Nothing is written to the device.
//
// A screen never opens on a remembered choice as such: it asks pick() with the choices the
// signed-in user may take now, and a remembered value that is not among them (a room handed to
// another supervisor, a deleted profile) gives way to the first of them.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class RememberedChoices {
public:
    // One name per kind of choice.
    static constexpr const char* kPrayerRecapRoom = "prayer_recap_room";
    static constexpr const char* kTahfidzRecapRoom = "tahfidz_recap_room";
    static constexpr const char* kCardProfile = "card_profile";

    // What `userId` chose last for `key`; none for an empty user id or no choice yet.
    std::optional<QString> recall(const QString& userId, const QString& key) const;
    // The remembered value when it is among `allowed`, else the first of `allowed`; none when
    // `allowed` is empty.
    std::optional<QString> pick(const QString& userId, const QString& key, const QStringList& allowed) const;
    // Keeps `value` as `userId`'s choice for `key`; nothing without a user id.
    void remember(const QString& userId, const QString& key, const QString& value);

private:
    QHash<QString, QHash<QString, QString>> m_byUser; // user id -> key -> value
};
