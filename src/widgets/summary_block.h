#pragma once
// What a dashboard's summary block shares: it loads its own figures, shows a progress ring (24
// pixels above and below) while loading, after a failure a "Gagal memuat …" line with
// "Coba lagi" and never the figures of an earlier load, and once loaded what buildLoaded() makes.
// Loads are numbered, so a result that a newer load overtook is dropped by isCurrent().
#include <QString>
#include <QWidget>
#include <optional>

class QVBoxLayout;

class SummaryBlock : public QWidget {
    Q_OBJECT
public:
    ~SummaryBlock() override;

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }

protected:
    SummaryBlock(const QString& objectName, const QString& failureText, QWidget* parent = nullptr);

    // Raises the loading flag, clears the error, redraws; gives the new load's number.
    int beginLoad();
    bool isCurrent(int number) const { return number == m_loadNumber; }
    // Lowers the flag with the load's failure text (none on success) and redraws.
    void endLoad(std::optional<QString> error);
    void render();

    virtual QWidget* buildLoaded() = 0;
    // What "Coba lagi" runs.
    virtual void reload() = 0;

private:
    QString m_failureText;
    bool m_loading = true;
    std::optional<QString> m_error;
    int m_loadNumber = 0;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};
