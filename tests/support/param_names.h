#pragma once
// Names for the cases of parameterised tests that say what the case is: GoogleTest allows only
// letters, digits and underscores, so everything else becomes one underscore.
#include <QString>
#include <string>

namespace testing_support {

// "02_" + `text` made into a name (at most `maxLength` characters of it); the index keeps names
// unique when two texts differ only in punctuation.
inline std::string caseName(size_t index, const QString& text, int maxLength = 48)
{
    QString name;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            name += c;
        else if (!name.endsWith(QLatin1Char('_')))
            name += QLatin1Char('_');
    }
    while (name.startsWith(QLatin1Char('_')))
        name.remove(0, 1);
    name.truncate(maxLength);
    while (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("empty");
    return QStringLiteral("%1_%2").arg(index, 2, 10, QLatin1Char('0')).arg(name).toStdString();
}

} // namespace testing_support
