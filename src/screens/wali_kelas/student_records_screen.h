#pragma once
// "/wali-kelas/achievements" and "/wali-kelas/misconduct": the achievement ("prestasi") and
// misconduct ("pelanggaran") records of the homeroom teacher's class (`student_records` with the
// student's name, NIS and NISN), one tab each, both routes opening on "Prestasi". The tab, the
// search by name and the A-Z / Z-A order filter the loaded records on the device. The list loads
// after the first frame, on the pull-down refresh and after an add or a delete; a failed load
// shows "Gagal memuat: " with "Coba Lagi". A misconduct record may carry one photo, compressed to
// 1024 pixels at JPEG quality 60 and stored in the bucket "misconduct" under "misconduct/"; a
// photo whose insert failed is removed again, and a delete removes the row before its photo.
// The screen does not follow realtime changes.
#include "models/student_model.h"
#include "models/student_record_model.h"
#include "services/storage_service.h"
#include "services/wali_kelas_service.h"
#include "widgets/list_screen.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class QLabel;
class SearchField;

namespace toolkit {
class FloatingActionButton;
class IconButton;
class TabBar;
} // namespace toolkit

class StudentRecordsScreen : public ListScreen {
    Q_OBJECT
public:
    explicit StudentRecordsScreen(QWidget* parent = nullptr);
    ~StudentRecordsScreen() override;

    const std::optional<QString>& classId() const { return m_classId; }
    bool hasNoClass() const { return m_noClass; }
    const QList<StudentRecordModel>& records() const { return m_records; }
    // "prestasi" for the first tab, "pelanggaran" for the second.
    QString _currentType() const;
    // The records of the current tab that match the search, by student name in the chosen order.
    QList<StudentRecordModel> _filteredRecords() const;

    QCoro::Task<> _showAddForm();
    QCoro::Task<> _viewImage(QString imageUrl);
    QCoro::Task<> _confirmDelete(StudentRecordModel record);
    // The picked photo compressed, none when cancelled or refused (a notice says why).
    QCoro::Task<std::optional<QByteArray>> _pickAndCompressImage();

private:
    QCoro::Task<> _load() override;
    void render() override;
    QWidget* recordCard(const StudentRecordModel& record);

    WaliKelasService m_service;
    StorageService m_storage;
    std::optional<QString> m_classId;
    bool m_noClass = false;
    QList<StudentRecordModel> m_records;
    QList<StudentRecordModel> m_shown; // what the list draws now
    QString m_search;
    bool m_ascending = true;

    toolkit::TabBar* m_tabs = nullptr;
    QWidget* m_header = nullptr;
    SearchField* m_searchField = nullptr;
    toolkit::IconButton* m_sortButton = nullptr;
    toolkit::FloatingActionButton* m_add = nullptr;
    QLabel* m_emptyText = nullptr;
    QLabel* m_noMatchText = nullptr;
};
