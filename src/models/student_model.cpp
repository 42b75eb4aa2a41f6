#include "models/student_model.h"

#include "models/row_reader.h"

namespace {

QString capitalize(const QString& word)
{
    if (word.isEmpty())
        return word;
    return word.left(1).toUpper() + word.mid(1);
}

} // namespace

QString StudentModel::toTitleCase(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (word.isEmpty())
            continue;
        if (!word.contains(QLatin1Char('.')) && !word.contains(QLatin1Char('-'))) {
            word = capitalize(word);
            continue;
        }
        // Cut after every ".", "-" and ","; each piece keeps its punctuation at its end.
        QString result;
        QString piece;
        for (const QChar c : word) {
            piece += c;
            if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char(',')) {
                result += capitalize(piece);
                piece.clear();
            }
        }
        result += capitalize(piece);
        word = result;
    }
    return words.join(QLatin1Char(' '));
}

StudentModel StudentModel::fromMap(const QJsonObject& row, const std::optional<QString>& className,
                                   const std::optional<int>& grade)
{
    StudentModel s;
    s.id = row::requireText(row, QStringLiteral("id"));
    s.nis = row::textOr(row, QStringLiteral("nis"), QString());
    s.nisn = row::optText(row, QStringLiteral("nisn"));
    s.fullName = toTitleCase(row::textOr(row, QStringLiteral("full_name"), QString()));
    s.gender = row::optText(row, QStringLiteral("gender"));
    s.tempatTanggalLahir = toTitleCase(row::textOr(row, QStringLiteral("tempat_tanggal_lahir"), QString()));
    s.classId = row::optText(row, QStringLiteral("class_id"));
    s.parentContact = row::optText(row, QStringLiteral("parent_contact"));
    s.address = row::optText(row, QStringLiteral("address"));
    s.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    s.updatedAt = row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    if (const auto classes = row::optObject(row, QStringLiteral("classes"))) {
        const auto embeddedName = row::optText(*classes, QStringLiteral("name"));
        const auto embeddedGrade = row::optInt(*classes, QStringLiteral("grade"));
        s.className = className ? className : embeddedName;
        s.grade = grade ? grade : embeddedGrade;
        s.classCode = row::optText(*classes, QStringLiteral("code"));
        s.sppAmount = row::optNumber(*classes, QStringLiteral("spp_amount"));
    } else {
        s.className = className;
        s.grade = grade;
    }
    s.economicStatus = row::textOr(row, QStringLiteral("economic_status"), QStringLiteral("mampu"));
    s.economicNote = row::optText(row, QStringLiteral("economic_note"));
    s.quranLevel = row::optText(row, QStringLiteral("quran_level"));
    row::optBool(row, QStringLiteral("mm_active"));
    row::optText(row, QStringLiteral("status_lulus"));
    return s;
}

QJsonObject StudentModel::toMap() const
{
    QJsonObject map;
    const auto put = [&map](const char* key, const std::optional<QString>& value) {
        if (value)
            map.insert(QLatin1String(key), *value);
    };
    put("nis", nis);
    put("nisn", nisn);
    put("full_name", fullName);
    put("gender", gender);
    put("tempat_tanggal_lahir", tempatTanggalLahir);
    put("class_id", classId);
    put("parent_contact", parentContact);
    put("address", address);
    put("economic_status", economicStatus);
    put("economic_note", economicNote);
    put("quran_level", quranLevel);
    return map;
}

QList<QVariantMap> StudentModel::quranLevelOptions()
{
    QList<QVariantMap> options{
        {{QStringLiteral("value"), QStringLiteral("iqro")}, {QStringLiteral("label"), QStringLiteral("Iqro")}},
        {{QStringLiteral("value"), QStringLiteral("juz_amma")}, {QStringLiteral("label"), QStringLiteral("Juz Amma")}},
    };
    for (int juz = 1; juz <= 30; ++juz)
        options.append({{QStringLiteral("value"), QStringLiteral("juz_%1").arg(juz)},
                        {QStringLiteral("label"), QStringLiteral("Juz %1").arg(juz)}});
    return options;
}

QString StudentModel::quranLevelLabel() const
{
    if (quranLevel && !quranLevel->isEmpty())
        for (const QVariantMap& option : quranLevelOptions())
            if (option.value(QStringLiteral("value")).toString() == *quranLevel)
                return option.value(QStringLiteral("label")).toString();
    return QStringLiteral("Belum diatur");
}
