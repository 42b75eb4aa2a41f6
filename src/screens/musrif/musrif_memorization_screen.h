#pragma once
// "/musrif/memorization", "Ngaji & Hafalan Santri": the shared Quran book on the boarders of the
// supervisor's rooms: the day's readings ("Ngaji") and memorisations ("Hafalan"), and beside them
// the progress on every doa item ("Doa": add and delete items, a tap steps a student's status
// belum → sedang → lengkap → belum) and whole-juz tahfidz marks ("Tandai Tahfidz"). Tables:
// student_rooms and students (the supervisor's boarders), quran_readings, memorizations, tahfidz,
// doa_items and doa_memorizations, all through MusrifService. The boarders load after the first
// frame and again on every master-data change (RealtimeService), the picker keeping its student by
// id; the chosen student's five record lists load together and replace what is shown only when all
// five arrive, and again when "Doa" is settled on.
#include "models/doa_model.h"
#include "screens/shared/memorization_book_screen.h"
#include "services/musrif_service.h"

#include <QHash>
#include <QList>
#include <QString>

class CardList;
class QStackedWidget;

namespace toolkit {
class Chip;
class IconButton;
} // namespace toolkit

class MusrifMemorizationScreen : public MemorizationBookScreen {
    Q_OBJECT
public:
    explicit MusrifMemorizationScreen(QWidget* parent = nullptr);
    ~MusrifMemorizationScreen() override;

    const QList<StudentModel>& students() const { return m_students; }
    const QList<int>& tahfidzJuz() const { return m_tahfidz; }
    const QList<DoaItemModel>& doaItems() const { return m_doaItems; }
    const QHash<QString, QString>& doaStatus() const { return m_doaStatus; }
    QString doaFilter() const { return m_doaFilter; }

    void setDoaFilter(const QString& category);

protected:
    QList<StudentModel> roster() const override { return m_students; }
    QCoro::Task<QList<StudentModel>> readRoster() override;
    void keepRoster(const QList<StudentModel>& students) override { m_students = students; }
    QCoro::Task<std::optional<QSet<QString>>> readReadingSet(QList<StudentModel> students) override;
    QCoro::Task<Records> readRecords(QString studentId) override;
    QCoro::Task<> removeRecord(QString id, bool reading) override;
    AddReadingDialog::Save readingSave() const override;
    AddMemorizationDialog::Create memorizationCreate() const override;
    void addOnOwnTab(int tab) override;
    void tabSettled(int tab) override;
    void renderOwn(bool recordsShown) override;

private:
    QCoro::Task<> toggleDoaStatus(DoaItemModel item);
    void addDoa();
    void markTahfidz();
    void renderDoa();

    MusrifService m_service;
    QList<StudentModel> m_students;
    QList<int> m_tahfidz;
    QList<DoaItemModel> m_doaItems;
    QHash<QString, QString> m_doaStatus;
    QString m_doaFilter = QStringLiteral("semua");
    QList<DoaItemModel> m_shownDoa;

    toolkit::IconButton* m_tahfidzAction;
    QStackedWidget* m_doaStates;
    QList<toolkit::Chip*> m_doaChips;
    CardList* m_doaList;
};
