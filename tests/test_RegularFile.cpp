#include "common/RegularFile.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Reading whole files up to a size cap.
class TestRegularFile : public QObject
{
    Q_OBJECT

private slots:
    // The size the file system tells is not trusted: a file that grows while it is read, as
    // the kernel's process files do (their size reads 0), is refused once it passes the cap.
    void capHoldsWhateverTheSizeSays_data()
    {
        QTest::addColumn<QString>("path"); // a name in a fresh folder, or an absolute path
        QTest::addColumn<qint64>("size");  // bytes written to the named file first
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the cap") << "stanje.json" << 100LL << 100LL << true;
        QTest::newRow("a byte past the cap") << "stanje.json" << 101LL << 100LL << false;
        QTest::newRow("empty") << "stanje.json" << 0LL << 100LL << true;
        QTest::newRow("growing past the cap") << "/proc/self/maps" << 0LL << 64LL << false;
        QTest::newRow("growing, within the cap") << "/proc/self/maps" << 0LL << (1LL << 20) << true;
    }

    void capHoldsWhateverTheSizeSays()
    {
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QFETCH(qint64, cap);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const bool own = !path.startsWith(u'/');
        if (own) {
            path = dir.filePath(path);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
        } else {
            QCOMPARE(QFileInfo(path).size(), 0);
        }
        QByteArray bytes = "before";
        QString reason;
        QCOMPARE(ReadRegularFile(path, cap, bytes, &reason), read);
        if (read) {
            if (own)
                QCOMPARE(bytes.size(), size);
            else
                QVERIFY(!bytes.isEmpty() && bytes.size() <= cap);
        } else {
            QCOMPARE(reason, LargerThanText(cap));
            QCOMPARE(bytes, "before");
        }
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "test_RegularFile.moc"
