// The lower half of the report-card page and its height.
#include "config/rapor_settings.h"
#include "services/rapor_pdf_lower.h"
#include "services/rapor_pdf_page.h"
#include "services/rapor_pdf_parts.h"

#include "platform/clock.h"
#include "platform/services.h"

#include <QRegularExpression>
#include <array>
#include <climits>

using namespace rapor_pdf;

namespace {

// Two tables of this width fill the 575-point content: the left one runs from 10 to 295.5, then a
// gap of 4, then the right one from 299.5 to 585. The x positions 10 and 299.5 in bottomV are
// derived from it and must change with it.
constexpr qreal kTableW = 285.5;
// The value column takes 34 of the 285.5 points and leaves 251.5 for the label, which is also the
// width _activityRowH wraps a name at.
constexpr qreal kValueW = 34;
constexpr qreal kHeaderRowH = 15;
constexpr qreal kRowH = 13.5;
// A three-row table is 15 + 3 × 13.5 = 55.5 high, so 61.5 leaves 6 points of air. Both _bottomH
// and bottomV use it, so the measured and the drawn height move together.
constexpr qreal kGap = 61.5; // from a table's top to the block under it

// A header row across the width, or a value cell at the left with its label to the right.
void kvV(QList<pdf::PlacedBlock>& out, const QString& label, const QString& value, bool header, qreal x, qreal y,
         qreal w, qreal h, int labelMaxLines = 0, qreal labelSize = 9, const QString& id = {})
{
    // A header fills the whole width and ignores `value`, which is why the callers pass it empty.
    if (header) {
        cell(out, label, amiri(true, 10), x, y, w, h, {.border = true, .fill = true});
        return;
    }
    cell(out, value, amiri(false, 9), x, y, kValueW, h, {.border = true});
    // With a line limit the cell also clips at its frame; with the default 0 a label that is too
    // long overflows evenly instead.
    cell(out, label, amiri(false, labelSize), x + kValueW, y, w - kValueW, h,
         {.border = true, .maxLines = labelMaxLines, .id = id});
}

void threeRowTable(QList<pdf::PlacedBlock>& out, const QString& title,
                   const std::array<std::pair<QString, QString>, 3>& rows, qreal x, qreal y)
{
    kvV(out, title, {}, true, x, y, kTableW, kHeaderRowH);
    // Row tops lie at y + 15, y + 28.5 and y + 42, and the last row ends at y + 55.5.
    for (int i = 0; i < 3; ++i)
        kvV(out, rows[i].first, rows[i].second, false, x, y + kHeaderRowH + i * kRowH, kTableW, kRowH);
}

// The member pointer lets one function serve the three attitude grades. A missing extra, an unset
// field and a blank text all give "-"; any other text is returned as stored, untrimmed.
QString gradeOr(const std::optional<RaporExtra>& extra, std::optional<QString> RaporExtra::*field)
{
    if (!extra)
        return QStringLiteral("-");
    const std::optional<QString>& value = (*extra).*field;
    return value && !value->trimmed().isEmpty() ? *value : QStringLiteral("-");
}

// One step of the note's sizing: the longest text it takes, the height of the note's box and the
// font size. Longer notes get a taller box and smaller letters.
struct NoteTier {
    int upTo;
    qreal body;
    qreal font;
};

const NoteTier& noteTier(const QString& note)
{
    // Limits are inclusive and counted in QString units, and the tiers must stay in ascending
    // order because the first match wins. A note of 30 units gets a box of 34 at size 13; one of
    // 31 gets 44 at size 12. INT_MAX closes the list for long notes.
    static const NoteTier tiers[] = {{30, 34, 13}, {60, 44, 12}, {100, 56, 11}, {160, 72, 10}, {INT_MAX, 88, 9}};
    for (const NoteTier& tier : tiers)
        if (note.size() <= tier.upTo)
            return tier;
    return tiers[4];
}

// Draws downward from S: the date line takes 21 points, and the three signature columns are placed
// from y0 = S + 21. The lowest cell, the NIP, ends at y0 + 114, which is S + 135.
void signaturesV(QList<pdf::PlacedBlock>& out, const RaporData& data, qreal S)
{
    cell(out, RaporPdfRenderer::_dateLine(data), amiri(true, 10), 10, S, 575, 21,
         {.align = pdf::Align::Right, .id = QStringLiteral("date-line")});
    const qreal colW = 571.0 / 3;
    const qreal y0 = S + 21;
    struct Column {
        qreal x;
        QString label;
        QString institution;
        QString name;
        QString nip;
        QString id;
    };
    // Trimmed first, so that a NIP of blanks counts as none and leaves no bare "NIP. " under the
    // name.
    const QString nip = data.profile ? data.profile->headmasterNip.trimmed() : QString();
    // Listed from right to left, as the page reads: the headmaster has the largest x, the parent
    // starts at the left edge. Empty fields switch off their part of the column in the loop below.
    const Column columns[] = {
        {10 + 2 * (colW + 4), QStringLiteral("رئيس المدرسة"), data.profile ? data.profile->name : QString(),
         data.profile ? data.profile->headmasterName : QString(),
         nip.isEmpty() ? QString() : QStringLiteral("NIP. ") + nip, QStringLiteral("kepala")},
        {10 + colW + 4, QStringLiteral("ولي الفصل"), {}, data.waliKelasName, {}, QStringLiteral("wali")},
        {10, QStringLiteral("ولي الامر"), {}, {}, {}, QStringLiteral("orang-tua")},
    };
    for (const Column& c : columns) {
        cell(out, c.label, amiri(true, 10.5), c.x, y0 + 3, colW, 12);
        if (!c.institution.trimmed().isEmpty())
            cell(out, c.institution.trimmed(), amiri(false, 12), c.x, y0 + 17, colW, 16,
                 {.maxLines = 2, .valign = pdf::VAlign::Top, .clip = false}); // a second line runs below
        const QString name = c.name.trimmed();
        if (!name.isEmpty()) {
            // The limit of two lines brings clipping with it, so a very long name is cut at its
            // 20-point frame and cannot run into the NIP, which starts 2 points below.
            cell(out, name, amiri(true, 12).withUnderline(), c.x, y0 + 80, colW, 20,
                 {.maxLines = 2, .id = QStringLiteral("sig-") + c.id});
        } else {
            // Without a name an empty box with a single ruled side stands where the name would be,
            // leaving room to sign. It is 80 wide and centred, so (190.33 − 80) / 2 ≈ 55.2 from
            // the column's left edge. The parent's column takes this path on each card.
            out << pdf::PlacedBlock{
                QRectF(c.x + (colW - 80) / 2, y0 + 80, 80, 20),
                pdf::Block(pdf::Box{.border = pdf::Borders{{}, {}, {}, {0.8, kInk}}, .width = 80, .height = 20})
                    .withId(QStringLiteral("sig-line-") + c.id)};
        }
        if (!c.nip.isEmpty())
            cell(out, c.nip, amiri(false, 8), c.x, y0 + 102, colW, 12, {.id = QStringLiteral("nip")});
    }
}

} // namespace

// ---- heights and texts ------------------------------------------------------------------------------

QList<std::pair<QString, QString>> RaporPdfRenderer::_activityEntries(const RaporData& data)
{
    // The result is never empty: without activities it holds one pair of dashes, so the table is
    // drawn with one row and measured with the same one.
    QList<std::pair<QString, QString>> entries;
    if (data.extra)
        for (const auto& entry : data.extra->activities) {
            const QString value = entry.value(QStringLiteral("nilai"));
            entries << std::make_pair(ArabicRapor::arabicActivityText(entry.value(QStringLiteral("name"))),
                                      value.trimmed().isEmpty() ? QStringLiteral("-") : value);
        }
    if (entries.isEmpty())
        entries << std::make_pair(QStringLiteral("-"), QStringLiteral("-"));
    return entries;
}

qreal RaporPdfRenderer::_activityRowH(const QString& name)
{
    // The height comes from wrapping at the width and size 8 that bottomV draws with, plus 3 for
    // air. A text 20 high gives a row of 23; 8 gives 13.5 and 40 gives 28. The drawing limits the
    // name to two lines, so a change of size, width or limit has to be made in both places.
    return std::clamp(textHeight(name, amiri(false, 8), kTableW - kValueW) + 3, 13.5, 28.0);
}

qreal RaporPdfRenderer::_activitiesTableH(const RaporData& data)
{
    // The same sum that bottomV walks through when it draws the rows; if the two differ, the
    // decision and signatures land at the wrong height.
    qreal height = kHeaderRowH;
    for (const auto& entry : _activityEntries(data))
        height += _activityRowH(entry.first);
    return height;
}

QString RaporPdfRenderer::_noteText(const RaporData& data)
{
    // Trimming comes after the conversion, so a note that turns out blank also becomes "-". The
    // tier is chosen by the length of this converted text, not of the stored one.
    const QString note =
        ArabicRapor::arabicNoteText(data.extra ? data.extra->catatan.value_or(QString()) : QString()).trimmed();
    return note.isEmpty() ? QStringLiteral("-") : note;
}

qreal RaporPdfRenderer::_noteBodyH(const QString& note) { return noteTier(note).body; }

qreal RaporPdfRenderer::_noteFontSize(const QString& note) { return noteTier(note).font; }

qreal RaporPdfRenderer::_bottomH(const RaporData& data)
{
    // The taller of the two columns decides. With a short note the left one is 34 + 15 + 61.5 =
    // 110.5; a single activity row of at most 28 gives 104.5 on the right, so the note wins there.
    // The decision box and the signatures are not part of this height.
    return std::max(_activitiesTableH(data) + kGap, _noteBodyH(_noteText(data)) + kHeaderRowH + kGap);
}

QString RaporPdfRenderer::_keputusanText(const RaporData& data)
{
    // Arabic inflects the verb and the participle for gender, so each phrase exists in two forms.
    const bool female = _isFemale(data.student);
    const QString decision = data.extra ? data.extra->keputusan.value_or(QString()) : QString();
    // The configuration's grade goes before the student's own; with neither it is 0, which is no
    // final grade.
    const int grade = data.config.grade.value_or(data.student.grade.value_or(0));
    const QString base = QStringLiteral("بناءً على النتيجة");
    // Grades 9 and 12 end a school stage, so they know pass and fail rather than promotion. Any
    // other decision, such as a "naik" stored for grade 9, yields just the opening words.
    if (grade == 9 || grade == 12) {
        if (decision == QStringLiteral("lulus"))
            return female ? QStringLiteral("بناءً على النتيجة تعتبر ناجحةً ومستكملةً للدراسة")
                          : QStringLiteral("بناءً على النتيجة يعتبر ناجحًا ومستكملًا للدراسة");
        if (decision == QStringLiteral("tidak_lulus"))
            return female ? QStringLiteral("بناءً على النتيجة تعتبر غير ناجحة")
                          : QStringLiteral("بناءً على النتيجة يعتبر غير ناجح");
        return base;
    }
    // Picks up a trailing dot and number, so that the parallel class is kept: "X.3" gives ".3",
    // and promotion then reads "XI.3". A name without such an ending gives an empty suffix and
    // plain "XI".
    static const QRegularExpression suffixPattern(QStringLiteral("\\.(\\d+)$"));
    const QRegularExpressionMatch suffixMatch =
        suffixPattern.match(data.config.className.value_or(data.student.className.value_or(QString())).trimmed());
    const QString suffix = suffixMatch.hasMatch() ? QLatin1Char('.') + suffixMatch.captured(1) : QString();
    QString phrase, target;
    if (decision == QStringLiteral("naik")) {
        phrase = female ? QStringLiteral("ترتقي إلى الصف") : QStringLiteral("يرتقي إلى الصف");
        // Grades 10 and 11 are written in Roman numerals with the suffix; the others as a bare
        // number in Arabic digits, so a promotion from 7 names 8.
        target = grade == 10   ? QStringLiteral("XI") + suffix
                 : grade == 11 ? QStringLiteral("XII") + suffix
                               : ArabicRapor::intArabic(grade + 1);
    } else if (decision == QStringLiteral("tidak")) {
        phrase = female ? QStringLiteral("تبقى في الصف") : QStringLiteral("يبقى في الصف");
        // Staying names the current grade, so grade 10 gives "X" here where promotion gives "XI".
        target = grade == 10   ? QStringLiteral("X") + suffix
                 : grade == 11 ? QStringLiteral("XI") + suffix
                               : ArabicRapor::intArabic(grade);
    } else {
        return base;
    }
    return base + QLatin1Char(' ') + phrase + QLatin1Char(' ') + target;
}

QDate RaporPdfRenderer::_titimangsa(const RaporData& data)
{
    // The configuration's date wins over the one in the card's manual parts. With neither, the
    // clock's current date is used, so the same card rendered on another day carries another date.
    if (data.config.tanggalRapor)
        return *data.config.tanggalRapor;
    if (data.extra && data.extra->tanggalRapor)
        return *data.extra->tanggalRapor;
    return platform::Services::clock().currentDate();
}

QString RaporPdfRenderer::_dateLine(const RaporData& data)
{
    // A place set in the configuration is converted to Arabic; the town from the settings already
    // is and goes in as it stands.
    const QString place = data.config.tempatRapor ? ArabicRapor::arabicPlaceName(*data.config.tempatRapor)
                                                  : RaporSettings::load().townArabic;
    return QStringLiteral("تحريرا في ") + place + QStringLiteral(" : ") + ArabicRapor::arabicDate(_titimangsa(data));
}

// ---- drawing ----------------------------------------------------------------------------------------

void rapor_pdf::bottomV(QList<pdf::PlacedBlock>& out, const RaporData& data, qreal B)
{
    // B is the top of this half; the other positions here are offsets from it, so the block can be
    // moved as a whole.
    const RaporAttendance& a = data.attendance;
    threeRowTable(out, QStringLiteral("ايام الغياب"),
                  {{{QStringLiteral("المرض"), ArabicRapor::intArabic(a.sakit)},
                    {QStringLiteral("العذر الإجتماعي"), ArabicRapor::intArabic(a.izin)},
                    {QStringLiteral("بغير عذر"), ArabicRapor::intArabic(a.alpa)}}},
                  10, B);
    threeRowTable(out, QStringLiteral("الشخصية"),
                  {{{QStringLiteral("حسن السيرة والسلوك"), gradeOr(data.extra, &RaporExtra::sikap1)},
                    {QStringLiteral("المواظبة"), gradeOr(data.extra, &RaporExtra::sikap2)},
                    {QStringLiteral("النظافة والإجادة"), gradeOr(data.extra, &RaporExtra::sikap3)}}},
                  299.5, B);

    // Activities under the attitude table.
    qreal y = B + kGap;
    kvV(out, QStringLiteral("أنواع الأنشطة"), {}, true, 299.5, y, kTableW, kHeaderRowH);
    y += kHeaderRowH;
    int index = 0;
    for (const auto& [name, value] : RaporPdfRenderer::_activityEntries(data)) {
        const qreal h = RaporPdfRenderer::_activityRowH(name);
        // The running index gives each row its own id, activity-0, activity-1 and so on. Size 8
        // and two lines are what _activityRowH reckons with.
        kvV(out, name, value, false, 299.5, y, kTableW, h, 2, 8, QStringLiteral("activity-%1").arg(index++));
        y += h;
    }

    // The note under the absences.
    const qreal noteY = B + kGap;
    kvV(out, QStringLiteral("الملاحظات والتنبيهات"), {}, true, 10, noteY, kTableW, kHeaderRowH);
    const QString note = RaporPdfRenderer::_noteText(data);
    const qreal bodyH = RaporPdfRenderer::_noteBodyH(note);
    // The fit is the box less its padding: 3 on each side leaves 279.5 of the width, 2 above and
    // below leave bodyH − 4.
    const pdf::Fit fit{.child =
                           paragraph(note, amiri(false, RaporPdfRenderer::_noteFontSize(note)), pdf::Align::Center),
                       .width = kTableW - 6,
                       .height = bodyH - 4};
    out << pdf::PlacedBlock{QRectF(10, noteY + kHeaderRowH, kTableW, bodyH),
                            pdf::Block(pdf::Box{.child = fit,
                                                .border = pdf::Borders::all(kCellBorder, kInk),
                                                .padding = {3, 2, 3, 2},
                                                .width = kTableW,
                                                .height = bodyH})
                                .withId(QStringLiteral("note-body"))};

    // The decision (semester 2), then the date and the signatures.
    const qreal bottom = B + RaporPdfRenderer::_bottomH(data);
    qreal S = bottom + 6;
    // The decision box starts 6 below the tables and is 27 high, ending at bottom + 33; another 6
    // gives the 39 at which the signatures start. In the other semester they move up to bottom +
    // 6.
    if (data.config.semester == 2) {
        cell(out, RaporPdfRenderer::_keputusanText(data), amiri(true, 12), 10, bottom + 6, 575, 27,
             {.border = true, .borderWidth = 1.0, .id = QStringLiteral("decision")});
        S = bottom + 39;
    }
    signaturesV(out, data, S);
}
