/*
 * Builds the column of icon, text and button once, in the constructor; the setters afterwards only
 * change what it holds. The button's click looks up m_retry when it happens, so a callback set or
 * replaced later needs no new connection.
 */
#include "widgets/load_error_view.h"

#include "config/theme.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include "toolkit/widgets/button.h"
#include "toolkit/widgets/icons.h"

#include <QLabel>
#include <QVBoxLayout>

LoadErrorView::LoadErrorView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("errorView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->addStretch(1);
    column->addWidget(new IconView(toolkit::Icon("error_outline"), 56, AppTheme::error()), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    m_text = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("errorText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    column->addSpacing(12);
    m_retryButton =
        new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("refresh"), QStringLiteral("Coba Lagi"));
    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    // Stays hidden until setRetry() brings a callback, so a view without one offers no button that
    // does nothing.
    m_retryButton->hide();
    connect(m_retryButton, &QPushButton::clicked, this, [this] {
        if (m_retry)
            m_retry();
    });
    column->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString LoadErrorView::text() const { return m_text->text(); }

void LoadErrorView::setText(const QString& text) { m_text->setText(text); }

void LoadErrorView::setRetry(std::function<void()> retry)
{
    // The visibility is read from the member, since `retry` has no specified content once it is
    // moved from.
    m_retry = std::move(retry);
    m_retryButton->setVisible(bool(m_retry));
}

void LoadErrorView::setRetryText(const QString& text) { m_retryButton->setText(text); }
