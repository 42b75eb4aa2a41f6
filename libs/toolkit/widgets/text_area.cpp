#include "toolkit/widgets/text_area.h"

#include <QPlainTextEdit>

namespace toolkit {

TextArea::TextArea(const QString& label, int lines, QWidget* parent) : InputDecorator(parent)
{
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("textAreaInput"));
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setTabChangesFocus(true);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->document()->setDocumentMargin(0);
    setLines(lines);
    setEditor(m_edit);
    setLabel(label);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        contentChanged();
        emit textChanged(text());
    });
}

QString TextArea::text() const { return m_edit->toPlainText(); }
void TextArea::setText(const QString& text) { m_edit->setPlainText(text); }

bool TextArea::isEmpty() const { return m_edit->document()->isEmpty(); }

} // namespace toolkit
