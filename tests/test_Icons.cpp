#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

// The pictures live in a static library, so their resources must be registered by hand.
static void registerPictures()
{
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(keys);
}

// What the SVG renderer complains about (an element it cannot draw, a broken reference) would
// show as a hole in the picture, although the file still counts as valid.
static QStringList rendererComplaints;

static void collectRendererComplaints(QtMsgType type, const QMessageLogContext& context,
                                      const QString& message)
{
    if (type != QtDebugMsg && QByteArray(context.category).startsWith("qt.svg"))
        rendererComplaints << message;
}

class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerPictures();
        qInstallMessageHandler(collectRendererComplaints);
    }

    void init() { rendererComplaints.clear(); }

    void everyResourcePictureRenders_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString& folder : {QStringLiteral(":/icons"), QStringLiteral(":/keys")}) {
            QDirIterator it(folder, {QStringLiteral("*.svg")}, QDir::Files);
            while (it.hasNext()) {
                const QString path = it.next();
                QTest::newRow(qPrintable(path)) << path;
            }
        }
    }

    void everyResourcePictureRenders()
    {
        QFETCH(QString, path);
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        QVERIFY(!renderer.viewBoxF().isEmpty());
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        QVERIFY2(rendererComplaints.isEmpty(), qPrintable(rendererComplaints.join(u'\n')));
    }

    void everyCommandHasItsToolBarPicture_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* command :
             {"actConnect", "actDisconnect", "actChangeIdentification", "actSettings",
              "actChangeMasters", "actChangePassword", "actKeysAddNew", "actKeysEditOwner",
              "actKeysDeleteOne", "actKeysDeleteAll", "actKeyChangeStatus", "actWriteKeysTable",
              "actFileImport", "actFileExport", "actFileExit", "actHelpAbout"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }

    void everyCommandHasItsToolBarPicture()
    {
        QFETCH(QString, command);
        const QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(command));
        QVERIFY(renderer.isValid());
        // Drawn on a 32 by 32 grid so that lines fall on whole pixels on the tool bar.
        QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 32, 32));
    }

    void programIconAndKeyPictureArePresent_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("program icon") << QStringLiteral(":/icons/zelvo40dx.svg");
        QTest::newRow("iButton picture") << QStringLiteral(":/keys/iButtonExplane.svg");
    }

    void programIconAndKeyPictureArePresent()
    {
        QFETCH(QString, path);
        QVERIFY(QSvgRenderer(path).isValid());
    }
};

QTEST_MAIN(TestIcons)
#include "test_Icons.moc"
