#include "gui/common/Pictures.h"

#include "gui/common/DeferredIconStyle.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>

// The pictures live in a static library, so their resources are registered by hand.
static void registerPictures()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

// The format is known, so the reader is told not to ask every image plugin whether it claims
// the file: that would load them all.
QPixmap readPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

QIcon CommandPicture(const QString& command)
{
    // Read when first drawn: the pictures of commands that only menus show are not read at
    // start.
    return DeferredIcon([command] {
        registerPictures();
        const QString path = QStringLiteral(":/icons/") + command;
        QIcon picture(readPng(path + QStringLiteral(".png")));
        if (qApp->devicePixelRatio() > 1)
            picture.addPixmap(readPng(path + QStringLiteral("@2x.png")));
        return picture;
    });
}

QIcon ProgramIcon()
{
    registerPictures();
    QIcon icon;
    for (const int size : {16, 32, 64, 128})
        icon.addPixmap(readPng(QStringLiteral(":/icons/zelvo40dx-%1.png").arg(size)));
    return icon;
}
