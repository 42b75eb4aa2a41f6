#pragma once
// Qt's own dialogs (the file dialog, the print preview and print dialog) take their texts from the
// application's translators, and Debian ships no Indonesian catalogue for Qt: a TableTranslator
// answers the texts of its table and passes every other text to the next translator. Header-only,
// for the print module, which does not link this library.
#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QTranslator>
#include <initializer_list>

namespace platform {

class TableTranslator : public QTranslator {
public:
    struct Row {
        const char* context;
        const char* source;
        const char* text; // UTF-8
    };

    explicit TableTranslator(std::initializer_list<Row> rows, QObject* parent = nullptr) : QTranslator(parent)
    {
        for (const Row& row : rows)
            m_texts.insert(QByteArray(row.context) + '\x1f' + QByteArray(row.source), QString::fromUtf8(row.text));
    }

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText)
            return {};
        return m_texts.value(QByteArray(context) + '\x1f' + QByteArray(sourceText));
    }

    // Installs a translator of `rows` for the life of the application, once per call site's
    // `installed` flag; nothing without an application.
    static void installOnce(bool& installed, std::initializer_list<Row> rows)
    {
        if (installed || !QCoreApplication::instance())
            return;
        installed = true;
        QCoreApplication::installTranslator(new TableTranslator(rows, QCoreApplication::instance()));
    }

private:
    QHash<QByteArray, QString> m_texts;
};

} // namespace platform
