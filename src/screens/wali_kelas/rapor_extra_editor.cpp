#include "screens/wali_kelas/rapor_extra_editor.h"

// Interface only: the page itself is being written on its own branch.
RaporExtraEditor::RaporExtraEditor(RaporConfig config, StudentModel student, std::optional<RaporExtra> stored,
                                   QMap<QString, RaporExtra> allExtras, QString waliKelasName,
                                   QSet<QString> sections, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_config(std::move(config))
    , m_student(std::move(student))
    , m_stored(std::move(stored))
    , m_allExtras(std::move(allExtras))
    , m_waliKelasName(std::move(waliKelasName))
    , m_sections(std::move(sections))
{
    setObjectName(QStringLiteral("raporExtraEditor"));
}

RaporExtraEditor::~RaporExtraEditor() = default;
