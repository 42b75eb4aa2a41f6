#pragma once
// The read-only leave permission recap of the homeroom teacher (his class) and the boarding
// supervisor (the students of his rooms): the four counts by state, a filter by student, the chosen
// student's punctuality record, and the permissions as a history ("Riwayat Izin"). What it holds
// and how it loads is the role's screen's, on the frame's load cycle over the page's states
// (pageStates()), which show the page itself otherwise.
#include "models/permission_request_model.h"
#include "models/student_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class PageStates;
class QScrollArea;
class ScreenFrame;

namespace toolkit {
class DropDown;
}

class PermissionRecapScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // What sets the two recaps apart besides their loads.
    struct Kind {
        QString objectName;
        QString title;
        QString filterLabel;
        QString allStudents; // the filter's first entry, for no student
        QString totalsName;
        // The text under the history when it is empty; none shows nothing there.
        std::optional<QString> emptyHistory;
    };

    ~PermissionRecapScreen() override;

    // Chooses the student of the filter (none: the first entry).
    void selectStudent(const std::optional<QString>& studentId);
    const std::optional<QString>& selectedStudent() const { return m_selected; }
    // The permissions shown in the history: all, or the selected student's.
    QList<PermissionRequestModel> _filtered() const;

protected:
    // What is drawn: the loading view, a text in place of the recap, or the recap.
    enum class Page { Loading, Message, Recap };

    PermissionRecapScreen(Kind kind, QScrollArea* scroll, QWidget* parent);

    virtual Page page() const = 0;
    virtual QString message() const { return {}; }
    virtual const QList<PermissionRequestModel>& allPermissions() const = 0;
    virtual const QList<StudentModel>& filterStudents() const = 0;
    virtual const QHash<QString, int>& totals() const = 0;

    void render();
    // The page's loading, error and content states around the scroll area.
    PageStates* pageStates() const { return m_states; }
    // The bar and the body; a role's screen starts its load cycle on it (`setLoads` over
    // pageStates()).
    ScreenFrame& frame() const { return *m_frame; }

private:
    void fillFilter();

    Kind m_kind;
    std::unique_ptr<ScreenFrame> m_frame; // the bar around the page
    std::optional<QString> m_selected;
    QScrollArea* m_scroll = nullptr;
    PageStates* m_states = nullptr;
    toolkit::DropDown* m_filter = nullptr;
    bool m_fillingFilter = false;
};
