/*
 * Keeps the latest value per user and key in a nested hash: remember() writes it, recall() looks
 * it up, and pick() checks the result against the values allowed now.
 */
#include "providers/remembered_choices.h"

std::optional<QString> RememberedChoices::recall(const QString& userId, const QString& key) const
{
    const auto user = m_byUser.constFind(userId);
    if (userId.isEmpty() || user == m_byUser.constEnd())
        return std::nullopt;
    // A const lookup, so asking adds no empty entry.
    const auto value = user->constFind(key);
    if (value == user->constEnd())
        return std::nullopt;
    return *value;
}

std::optional<QString> RememberedChoices::pick(const QString& userId, const QString& key,
                                               const QStringList& allowed) const
{
    if (allowed.isEmpty())
        return std::nullopt;
    const std::optional<QString> remembered = recall(userId, key);
    // With "A" remembered and "B", "C" allowed, the answer is "B".
    return remembered && allowed.contains(*remembered) ? *remembered : allowed.first();
}

void RememberedChoices::remember(const QString& userId, const QString& key, const QString& value)
{
    if (!userId.isEmpty())
        m_byUser[userId].insert(key, value);
}
