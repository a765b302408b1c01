#include "gui/keys/iButtonExplane.h"

#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// The pictures live in a static library, so their resources are registered by hand.
static void registerKeyPictures()
{
    Q_INIT_RESOURCE(keys);
}

namespace {

constexpr int PictureWidth = 209;
constexpr int PictureHeight = 185;

// The picture drawn into the box, as large as its proportions allow, sharp on every screen.
// It is read through the SVG image plugin, so that the SVG module is loaded only once the
// picture is first shown, not with the program.
QPixmap keyPicture(qreal pixelRatio)
{
    const QSize box = QSize(PictureWidth, PictureHeight) * pixelRatio;
    QImageReader reader(QStringLiteral(":/keys/iButtonExplane.svg"), "svg");
    reader.setAutoDetectImageFormat(false);
    reader.setScaledSize(reader.size().scaled(box, Qt::KeepAspectRatio));
    const QImage drawn = reader.read();
    if (drawn.isNull())
        return {};
    QPixmap pixmap(box);
    pixmap.fill(Qt::transparent);
    QPainter(&pixmap).drawImage((box.width() - drawn.width()) / 2,
                                (box.height() - drawn.height()) / 2, drawn);
    pixmap.setDevicePixelRatio(pixelRatio);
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
    // Large desktop fonts make the texts wider than the usual size.
    setFixedSize(QSize(ClientWidth, ClientHeight).expandedTo(layout->minimumSize()));
}

void TfrmiButtonExplane::showEvent(QShowEvent* event)
{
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
    // The window system would give the input back to the main window, this window's parent,
    // which the open dialog keeps disabled.
    if (owner) {
        owner->activateWindow();
        owner->raise();
    }
}
