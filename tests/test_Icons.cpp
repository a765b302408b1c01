/*
 * Checks the program's pictures: that the SVG sources draw without complaint, that the built PNG
 * resources equal a fresh drawing of those sources, and that standard style icons are looked up
 * when first drawn. A message handler installed at the start gathers SVG warnings in a global
 * list, which init empties before each test row. The command names feed two of the tables, and one
 * render helper serves both the complaint check and the pixel comparison. A counting style beneath
 * the deferred one shows the moment of a look-up.
 */
#include "gui/common/DeferredIconStyle.h"
#include "gui/common/Pictures.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QTest>

// The key picture is drawn from its SVG resource at run time.
static void registerKeyPicture()
{
    // Registers the resource explicitly, as is needed when a linker drops the unused initialiser
    // of a static library. The macro cannot be used inside a namespace, hence this global
    // function.
    Q_INIT_RESOURCE(keys);
}

namespace {

const QString IconSources = QStringLiteral(ZELVO_SOURCE_DIR "/src/gui/common/icons");
const QString ProgramIconSource = QStringLiteral(ZELVO_SOURCE_DIR "/contrib/icons/zelvo40dx.svg");

// Each name is at once an SVG file name, the stem of two PNG resources and the argument of
// CommandPicture, so a name added here needs its pictures in place.
const QStringList Commands = {"actConnect",       "actDisconnect",      "actChangeIdentification",
                              "actSettings",      "actChangeMasters",   "actChangePassword",
                              "actKeysAddNew",    "actKeysEditOwner",   "actKeysDeleteOne",
                              "actKeysDeleteAll", "actKeyChangeStatus", "actWriteKeysTable",
                              "actFileImport",    "actFileExport",      "actFileExit",
                              "actHelpAbout",     "actFilePrint"};

// What the SVG renderer complains about (an element it cannot draw, a broken reference) would
// show as a hole in the picture, although the file still counts as valid.
QStringList rendererComplaints;

void collectRendererComplaints(QtMsgType type, const QMessageLogContext& context,
                               const QString& message)
{
    // Other messages are neither kept nor printed. A null category becomes an empty array, which
    // does not match.
    if (type != QtDebugMsg && QByteArray(context.category).startsWith("qt.svg"))
        rendererComplaints << message;
}

QImage render(QSvgRenderer& renderer, int size)
{
    // Fits the drawing into a square of the given size and keeps its proportions: a 100 by 50
    // source at size 64 gives an image of 64 by 32.
    QImage image(renderer.defaultSize().scaled(size, size, Qt::KeepAspectRatio),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, which would show through wherever the drawing
    // leaves gaps.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Counts the standard pictures asked of the style underneath.
class CountingStyle : public QProxyStyle
{
public:
    // Fusion is named outright so that the counts and pictures do not depend on the desktop's own
    // style.
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        ++lookUps;
        return QProxyStyle::standardIcon(picture, option, widget);
    }

    mutable int lookUps = 0;
};

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerKeyPicture();
        qInstallMessageHandler(collectRendererComplaints);
    }

    // Runs before each data row too, so a complaint is charged to the picture that caused it.
    void init() { rendererComplaints.clear(); }

    void everySvgPictureRenders_data()
    {
        QTest::addColumn<QString>("path");
        // The folder is scanned, so a new SVG file is tested without being listed here.
        QDirIterator sources(IconSources, {QStringLiteral("*.svg")}, QDir::Files);
        while (sources.hasNext()) {
            const QString path = sources.next();
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
        }
        QTest::newRow("program icon") << ProgramIconSource;
        QTest::newRow("iButton picture") << QStringLiteral(":/keys/iButtonExplane.svg");
    }

    void everySvgPictureRenders()
    {
        QFETCH(QString, path);
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        QVERIFY(!renderer.viewBoxF().isEmpty());
        render(renderer, 64);
        QVERIFY2(rendererComplaints.isEmpty(), qPrintable(rendererComplaints.join(u'\n')));
    }

    void everyCommandHasItsToolBarPicture_data()
    {
        QTest::addColumn<QString>("command");
        for (const QString& command : Commands)
            QTest::newRow(qPrintable(command)) << command;
    }

    void everyCommandHasItsToolBarPicture()
    {
        QFETCH(QString, command);
        const QSvgRenderer renderer(IconSources + QLatin1Char('/') + command +
                                    QStringLiteral(".svg"));
        QVERIFY(renderer.isValid());
        // Drawn on a 32 by 32 grid so that lines fall on whole pixels on the tool bar.
        QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 32, 32));
        // QIcon may return a pixmap smaller than asked for but not a larger one, so a full 32 by
        // 32 shows that the picture really has that size.
        QCOMPARE(CommandPicture(command).pixmap(32).size(), QSize(32, 32));
    }

    // The pictures drawn at build time are, pixel for pixel, those that the SVG sources give
    // at each size: the tool bar looks as if it drew the SVG pictures itself.
    void builtPicturesMatchTheirSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("size");
        // Two sizes for each of the 17 commands and four of the program icon make 38 rows.
        for (const QString& command : Commands) {
            const QString source =
                IconSources + QLatin1Char('/') + command + QStringLiteral(".svg");
            const QString picture = QStringLiteral(":/icons/") + command;
            QTest::newRow(qPrintable(command)) << source << picture + QStringLiteral(".png") << 32;
            QTest::newRow(qPrintable(command + QStringLiteral("@2x")))
                << source << picture + QStringLiteral("@2x.png") << 64;
        }
        for (const int size : {16, 32, 64, 128})
            QTest::newRow(qPrintable(QStringLiteral("program icon %1").arg(size)))
                << ProgramIconSource << QStringLiteral(":/icons/zelvo40dx-%1.png").arg(size)
                << size;
    }

    void builtPicturesMatchTheirSources()
    {
        QFETCH(QString, source);
        QFETCH(QString, picture);
        QFETCH(int, size);
        QSvgRenderer renderer(source);
        const QImage expected = render(renderer, size);
        // Images of different formats compare as unequal, so the PNG takes the format of the fresh
        // drawing first. A missing resource reads as a null image and fails the comparison.
        QImage built = QImageReader(picture, "png").read().convertToFormat(expected.format());
        built.setDevicePixelRatio(1); // the reader reads "@2x" in the name as a ratio of 2
        QCOMPARE(built, expected);
    }

    void programIconHasEverySize()
    {
        const QList<QSize> sizes = ProgramIcon().availableSizes();
        QCOMPARE(sizes, QList<QSize>({{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
    }

    void standardPicturesAreLookedUpWhenFirstDrawn_data()
    {
        QTest::addColumn<QStyle::StandardPixmap>("picture");
        QTest::addColumn<int>("optionKind");
        QTest::newRow("tool bar overflow")
            << QStyle::SP_ToolBarHorizontalExtensionButton << int(QStyleOption::SO_Default);
        QTest::newRow("line edit clear button")
            << QStyle::SP_LineEditClearButton << int(QStyleOption::SO_Frame);
        QTest::newRow("cancel button") << QStyle::SP_DialogCancelButton << -1;
        QTest::newRow("warning box") << QStyle::SP_MessageBoxWarning << -1;
    }

    void standardPicturesAreLookedUpWhenFirstDrawn()
    {
        QFETCH(QStyle::StandardPixmap, picture);
        QFETCH(int, optionKind);
        auto* counting = new CountingStyle;
        DeferredIconStyle style(counting);
        const QStyleOption plain;
        const QStyleOptionFrame frame;
        const QStyleOption* option = optionKind == QStyleOption::SO_Default ? &plain
                                     : optionKind == QStyleOption::SO_Frame ? &frame
                                                                            : nullptr;
        const QIcon icon = style.standardIcon(picture, option);
        QCOMPARE(counting->lookUps, 0);
        const QImage drawn = icon.pixmap(32).toImage();
        QCOMPARE(counting->lookUps, 1);
        // Another size is drawn without a second look-up: the icon found first is kept.
        icon.pixmap(16);
        QCOMPARE(counting->lookUps, 1);
        // Comes last because asking the counting style directly raises its counter again.
        QCOMPARE(drawn, counting->standardIcon(picture, option, nullptr).pixmap(32).toImage());
    }

    // Other kinds of option cannot be kept for later, so the picture is looked up at once.
    void standardPictureWithAButtonOptionIsLookedUpAtOnce()
    {
        auto* counting = new CountingStyle;
        DeferredIconStyle style(counting);
        const QStyleOptionButton option;
        // The icon is dropped undrawn, so the look-up counted comes from the request itself.
        style.standardIcon(QStyle::SP_DialogOkButton, &option);
        QCOMPARE(counting->lookUps, 1);
    }
};

QTEST_MAIN(TestIcons)
#include "test_Icons.moc"
