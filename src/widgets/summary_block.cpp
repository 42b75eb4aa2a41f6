/*
 * Keeps one content widget that stands for the block's present state: beginLoad and endLoad change
 * the flags and render rebuilds it. The constructor draws nothing, so the block stays empty until
 * a derived class begins a load.
 */
#include "widgets/summary_block.h"

#include "widgets/dashboard_widgets.h"

#include "toolkit/widgets/circular_progress.h"

#include <QVBoxLayout>

SummaryBlock::SummaryBlock(const QString& objectName, const QString& failureText, QWidget* parent)
    : QWidget(parent)
    , m_failureText(failureText)
{
    setObjectName(objectName);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

SummaryBlock::~SummaryBlock() = default;

int SummaryBlock::beginLoad()
{
    m_loading = true;
    m_error.reset();
    render();
    return ++m_loadNumber;
}

void SummaryBlock::endLoad(std::optional<QString> error)
{
    m_loading = false;
    m_error = std::move(error);
    render();
}

void SummaryBlock::render()
{
    // The deleted child takes itself out of m_layout, so contents never pile up there; on the
    // first call the pointer is null and nothing happens.
    delete m_content;
    if (m_loading) {
        m_content = new QWidget;
        m_content->setObjectName(QStringLiteral("summaryLoading"));
        auto* column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 24, 0, 24);
        column->addWidget(new toolkit::CircularProgress, 0, Qt::AlignCenter);
    } else if (m_error) {
        m_content = summaryLoadFailure(m_failureText, QStringLiteral("summaryFailure"), [this] { reload(); });
    } else {
        m_content = buildLoaded();
    }
    m_layout->addWidget(m_content);
}
