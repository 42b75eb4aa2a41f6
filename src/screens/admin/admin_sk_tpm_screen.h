#pragma once
// "/admin/sk-tpm": the archive of the quality-assurance team decrees (table `sk_tpm_docs`) and the
// form that writes a new one, edits one or starts the next period's from a saved one, and the
// printed decree with the ministry logo (configuration `kemenag_logo_url`, bucket "logos") as
// letterhead. The archive and the form take turns in one screen: the form has a back arrow and
// neither drawer nor floating button. The archive loads when the screen opens, on a pull-down and
// after a save or a deletion; coming back from the logo settings does not reload it. A failed read
// is a notice over what the archive showed; an unreadable logo only leaves the letterhead out.
#include "models/sk_tpm_model.h"
#include "services/admin_service.h"
#include "services/sk_tpm_service.h"
#include "services/storage_service.h"

#include "toolkit/navigator.h"
#include "toolkit/widgets/scaffold.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class CardList;
class DecreeDateField;
class LoadCycle;
class MemberForm;
class PdfReportService;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class ReorderableList;
class ScreenFrame;

namespace toolkit {
class FloatingActionButton;
class TextField;
} // namespace toolkit

class AdminSkTpmScreen : public toolkit::Scaffold, public toolkit::BackHandler {
    Q_OBJECT
public:
    // The twelve rows a new decree starts with: the team position and the position at the school.
    static const QList<SkTpmMember>& memberTemplate();
    // "sk_tpm_" + year + "_" + the number with every run of characters outside A–Z, a–z and 0–9
    // turned into one "_", + ".pdf".
    static QString pdfFileName(const SkTpmDoc& doc);

    explicit AdminSkTpmScreen(QWidget* parent = nullptr);
    ~AdminSkTpmScreen() override;

    const QList<SkTpmDoc>& docs() const { return m_docs; }
    bool isFormShown() const { return m_formShown; }
    const std::optional<QString>& editingId() const { return m_editingId; }
    LoadCycle* loads() const { return m_loads; }
    // The member rows of the form, in their order.
    const QList<MemberForm*>& memberRows() const { return m_members; }

    // The back arrow of the form closes it; on the archive the page goes back as usual.
    bool handleBack() override;

private:
    // ---- Building
    QWidget* buildForm();
    QWidget* docCard(const SkTpmDoc& doc);
    QWidget* logoWarningCard();
    QWidget* emptyArchive();

    // ---- Loading and drawing
    QCoro::Task<> _loadAll();
    void render();
    void renderMode();
    void renderButtons();
    void renumberMembers();

    // ---- Changes by the user
    void _openForm(const std::optional<SkTpmDoc>& existing = std::nullopt,
                   const std::optional<SkTpmDoc>& copyFrom = std::nullopt);
    void _closeForm();
    std::optional<SkTpmDoc> _buildDocFromForm(bool forPrint);
    QCoro::Task<> _save();
    QCoro::Task<> _delete(SkTpmDoc doc);
    QCoro::Task<> _printDoc(SkTpmDoc doc);
    void _printCurrentForm();
    void _insertMemberBelow(MemberForm* row);
    void addMember(int index, const SkTpmMember& member = {});
    void removeMember(MemberForm* row);
    QCoro::Task<> _pickDate(DecreeDateField* field);

    SkTpmService m_service;
    AdminService m_admin;
    StorageService m_storage;
    // Shared with a print under way, which outlives a screen closed meanwhile.
    std::shared_ptr<PdfReportService> m_pdf;
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the archive's load cycle

    QList<SkTpmDoc> m_docs;
    std::optional<QString> m_logoPath;
    std::optional<QByteArray> m_logoBytes;
    bool m_formShown = false;
    std::optional<QString> m_editingId;
    bool m_saving = false;
    bool m_printing = false;

    QStackedLayout* m_pages = nullptr;
    CardList* m_list = nullptr;
    LoadCycle* m_loads = nullptr;
    QScrollArea* m_formScroll = nullptr;
    toolkit::FloatingActionButton* m_newButton = nullptr;

    toolkit::TextField* m_nomor = nullptr;
    toolkit::TextField* m_tahun = nullptr;
    toolkit::TextField* m_periode = nullptr;
    toolkit::TextField* m_tempat = nullptr;
    DecreeDateField* m_tanggalDitetapkan = nullptr;
    DecreeDateField* m_tanggalMusyawarah = nullptr;
    toolkit::TextField* m_namaKepala = nullptr;
    toolkit::TextField* m_nipKepala = nullptr;
    toolkit::TextField* m_namaMadrasah = nullptr;
    toolkit::TextField* m_namaSingkat = nullptr;
    toolkit::TextField* m_namaPendek = nullptr;
    ReorderableList* m_memberList = nullptr;
    QList<MemberForm*> m_members;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_printButton = nullptr;
};
