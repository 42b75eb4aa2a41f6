#pragma once
// "/admin/reset-data": deletes chosen kinds of operational data for good while the accounts stay.
// The administrator ticks options grouped by area (the selection keeps the order of ticking),
// confirms, and is told how many rows each option removed. Every option but the two finance ones
// goes by its key, in selection order, to the procedure admin_reset_data in one call (one
// transaction in the database); then the fee payments and then the treasurer's ledger are deleted
// through the treasurer's service. A failure stops the steps after it, and what was deleted before
// it stays deleted. Nothing is read when the screen opens.
#include "services/admin_service.h"
#include "services/bendahara_service.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QPushButton;
class QStackedLayout;
class ScreenFrame;

namespace toolkit {
class CheckBox;
}

class ResetDataScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // One reset choice: the key sent to the backend and what the user is told of it.
    struct ResetOption {
        QString key;
        QString label;
        QString description;
        toolkit::Icon icon;
        QColor accent;
        QString group;
    };
    // The 22 options in display order.
    static const QList<ResetOption>& options();
    // The group names in the order they first occur among the options.
    static const QStringList& groups();
    // The two options deleted through the treasurer's service, never sent to the procedure.
    static inline const QString kSppPayments = QStringLiteral("spp_payments");
    static inline const QString kTransactions = QStringLiteral("bendahara_transactions");

    explicit ResetDataScreen(QWidget* parent = nullptr);
    ~ResetDataScreen() override;

    bool isLoading() const { return m_loading; }
    int _selectedCount() const { return int(m_selected.size()); }
    bool _hasSelection() const { return !m_selected.isEmpty(); }
    // The selection in the order the keys were added.
    QStringList _selectedTables() const { return m_selected; }

    void _toggle(const QString& key, bool ticked);
    void _toggleGroup(const QString& group);
    void _selectAll();
    QCoro::Task<> _executeReset();

private:
    QWidget* _buildGroupHeader(const QString& group);
    QWidget* _buildCheckboxCard(const ResetOption& option);
    QCoro::Task<bool> confirmReset(QStringList selection);
    // True when the dialog was left through "Selesai".
    // `removedWith`: per chosen key, the counts of other options' rows that went with it.
    QCoro::Task<bool> showResult(QStringList selection, QJsonObject details, QJsonObject removedWith);
    void render();

    AdminService m_admin;
    BendaharaService m_finance;
    bool m_loading = false;
    QStringList m_selected;

    std::unique_ptr<ScreenFrame> m_frame;
    QStackedLayout* m_states = nullptr;
    QPushButton* m_selectAllAction = nullptr;
    QPushButton* m_resetButton = nullptr;
    QHash<QString, toolkit::CheckBox*> m_boxes;
    QHash<QString, QPushButton*> m_groupButtons;
};
