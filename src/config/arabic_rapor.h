#pragma once
// The Arabic vocabulary of the report card, as static operations over constant tables: subject and
// activity names, Arabic-Indic digits and number words, dates, place names, the paragraph rules of
// the text handed to the PDF writer, and the offline translation of free text (a word dictionary
// with a light stemmer, a phrase and word table for homeroom notes, and the syllable-by-syllable
// writing of a Latin word in Arabic letters). Pure and never failing on any input; the tables are
// built once, on first use.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct ArabicActivity {
    QString id;   // the Indonesian identifier
    QString arab; // the Arabic name
};

class ArabicRapor {
public:
    // ---- names -----------------------------------------------------------------------------------
    // The map's Arabic name of the normalised name, else its word-by-word translation.
    static QString arabicSubjectName(const QString& name);
    // The built-in activity's Arabic name for an identifier (case matters), else the identifier.
    static QString arabicActivityName(const QString& id);
    // The built-in activity whose identifier or Arabic name equals `name`.
    static std::optional<QString> activityIdFromName(const QString& name);
    // "-" for a blank name; a built-in activity's Arabic name; Arabic text as it is; else the
    // subject-name lookup.
    static QString arabicActivityText(const QString& name);
    static const QList<ArabicActivity>& builtInActivities();
    static const QStringList& templateSubjectsIndonesian();
    // A Latin label and the Arabic text it introduces ("Arab: " and the name) as one line that
    // reads label first in any paragraph direction: the whole isolated left to right, the Arabic
    // isolated inside it.
    static QString latinLabelFirst(const QString& label, const QString& arabic);

    // ---- numbers, dates, places ------------------------------------------------------------------
    static QString toArabicDigits(const QString& text);
    static QString intArabic(qint64 value);
    // 0 to 999 in words; "" outside.
    static QString toArabicWords(int value);
    // ٥ يونيو ٢٠٢٥
    static QString arabicDate(const QDate& date);
    // Arabic text as it is; a Latin name written in Arabic letters; "" stays "".
    static QString arabicPlaceName(const QString& place);
    // Rounds half up (84.5 gives 85, −84.5 gives −84), never by the binary printf rule.
    static qint64 roundHalfUp(double value);

    // ---- text for the PDF writer -----------------------------------------------------------------
    // Logical-order text: paragraphs split at paragraph separators, the directional marks and
    // embedding controls (U+200E, U+200F, U+202A–U+202E) dropped, line-feed paragraphs joined by
    // "\n" and a trailing line feed dropped. The PDF writer shapes, wraps and orders each line.
    static QString shapeForPdf(const QString& text);

    // ---- free text -------------------------------------------------------------------------------
    static QStringList splitSyllables(const QString& word);
    static QString transliterateSyllables(const QString& word);
    // The homeroom note in Arabic, line by line.
    static QString arabicNoteText(const QString& note);

    // ---- the steps and tables, open to the tests ---------------------------------------------------
    static QString _normalize(const QString& text);
    static QString _translateByWord(const QString& normalizedName);
    static std::optional<QString> _stemAndLookup(const QString& word);
    static QString _renderLatin(const QString& syllable);
    static QString _translateNoteClause(const QString& normalizedClause);
    static const QHash<QString, QString>& _subjectMap();
    static const QHash<QString, QString>& _wordDictionary();
    static const QHash<QString, QString>& _notePhrases();
    static const QHash<QString, QString>& _noteWords();
    static bool _hasArabic(const QString& text);
};
