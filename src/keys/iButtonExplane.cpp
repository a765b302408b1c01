/*
 * Shows the operator, in a small window of fixed size, a picture of a key and an example of its
 * ID, with one button to close it. The constructor builds and lays out everything except the
 * picture, which showEvent draws the first time the window appears. showCentredOn is the way to
 * open it: it places the window over its owner, enables it and runs it until the operator closes
 * it.
 */
#include "keys/iButtonExplane.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

// The pictures live in a static library, so their resources are registered by hand.
static void registerKeyPictures()
{
    // Q_INIT_RESOURCE declares an external function, so it has to be used outside a namespace;
    // this is why the helper stands apart from the unnamed one below.
    Q_INIT_RESOURCE(keys);
}

namespace {

constexpr int PictureWidth = 209;
constexpr int PictureHeight = 185;

// The picture drawn into the box, as large as its proportions allow, sharp on every screen.
QPixmap keyPicture(qreal pixelRatio)
{
    QSvgRenderer renderer(QStringLiteral(":/keys/iButtonExplane.svg"));
    // The pixmap is sized in device pixels: at a ratio of 1.5 it is 314 x 278. Once the ratio is
    // set on it, the painter works in logical units, so the target rectangle below stays 209 x
    // 185.
    QPixmap pixmap(QSize(PictureWidth, PictureHeight) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    // A new pixmap holds undefined pixels, and the picture may not cover the whole box.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(0, 0, PictureWidth, PictureHeight));
    return pixmap;
}

} // namespace

TfrmiButtonExplane::TfrmiButtonExplane(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    registerKeyPictures();
    setObjectName(QStringLiteral("frmiButtonExplane"));
    setWindowTitle(QStringLiteral("iButton ID Code"));
    setFixedSize(ClientWidth, ClientHeight);

    imgiButton_ = new QLabel(this);
    imgiButton_->setObjectName(QStringLiteral("imgiButton"));
    imgiButton_->setFixedSize(PictureWidth, PictureHeight);

    auto* explanation = new QLabel(QStringLiteral("primer kako se cita ID kljuca:"), this);
    explanation->setObjectName(QStringLiteral("lblExplanation"));

    auto* example = new QLabel(ExampleKeyId, this);
    example->setObjectName(QStringLiteral("lblExample"));
    QFont large = example->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.4);
    example->setFont(large);
    example->setAlignment(Qt::AlignCenter);

    auto* close = new QPushButton(QStringLiteral("Zatvori"), this);
    close->setObjectName(QStringLiteral("btnZatvori"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(imgiButton_, 0, Qt::AlignHCenter);
    layout->addWidget(explanation);
    layout->addWidget(example);
    layout->addStretch();
    layout->addWidget(close, 0, Qt::AlignHCenter);
}

void TfrmiButtonExplane::showEvent(QShowEvent* event)
{
    // The ratio is asked for here because the screen is known once the window is being shown.
    // Later shows find a pixmap and keep it.
    if (imgiButton_->pixmap().isNull())
        imgiButton_->setPixmap(keyPicture(devicePixelRatioF()));
    QDialog::showEvent(event);
}

void TfrmiButtonExplane::showCentredOn(QWidget* owner)
{
    if (owner) {
        QRect frame(QPoint(), frameSize());
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    // Created with the main window, this window is disabled along with it while a dialog is open.
    setEnabled(true);
    exec();
}
