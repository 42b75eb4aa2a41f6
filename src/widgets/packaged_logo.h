#pragma once
// The logo packaged with the application (image/OIP.jpg), drawn inside its square with rounded
// corners: what the sign-in screen and the drawer show while no logo is configured.
#include <QImage>
#include <QWidget>

class PackagedLogo : public QWidget {
    Q_OBJECT
public:
    PackagedLogo(int size, int cornerRadius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    int m_radius;
};
