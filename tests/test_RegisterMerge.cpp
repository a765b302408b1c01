/*
 * Feeds small register and journal texts through the merge functions and compares what comes back.
 * The helpers turn short row texts into registers and flatten conflicts into strings, so a table
 * row can state base, local, remote and the expected outcome side by side. The three-way table
 * fixes what is merged and which conflicts are reported; a second table resolves a conflict
 * towards each side and expects that side's register again. The remaining tests write a conflict
 * list and read it back, and unite two journals byte by byte.
 */
#include "building/BuildingRegister.h"
#include "building/JournalMerge.h"
#include "building/RegisterMerge.h"
#include "support/BuildingKeys.h"

#include <QTest>

// The three-way merge of a register and the union of journals, apart from git.

namespace {

// Every row below must match these columns: "Petar;1;A;;" after the key means owner Petar, flat 1,
// "A" under Ulaz A, nothing under Ulaz B and an empty note.
const QString Header =
    QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Napomena\r\n");

// Rows under the header of Ulaz A and Ulaz B; a text that starts with "ID" brings its own.
BuildingRegister reg(const QString& rows)
{
    // An empty text becomes the bare header, which stands for a register without keys. A key
    // starting with "ID" would be mistaken for a header here.
    const QString text = rows.startsWith(u"ID") ? rows : Header + rows;
    const BuildingRegisterReadResult read = ParseBuildingRegister(text.toUtf8());
    // A text that does not parse only warns and the test goes on with whatever was read, so look
    // for this warning first when a comparison fails unexpectedly.
    if (!read.ok())
        qWarning() << read.error << text;
    return read.reg;
}

// The rest is pasted in as it stands, without quoting: a value holding a semicolon or a quote has
// to arrive already quoted.
QString row(const QString& key, const QString& rest)
{
    return key + u';' + rest + QStringLiteral("\r\n");
}

// "KEY|field|local|remote" of each conflict.
QStringList conflictTexts(const QList<RegisterConflict>& conflicts)
{
    // Only the key, field and two values are kept; the other members of a conflict are not
    // compared by the three-way table.
    QStringList texts;
    for (const RegisterConflict& c : conflicts)
        texts << QStringList{c.keyId, c.field, c.localValue, c.remoteValue}.join(u'|');
    return texts;
}

} // namespace

class TestRegisterMerge : public QObject
{
    Q_OBJECT

private slots:
    // In each row with a conflict, the merged register keeps the local value, or the local
    // deletion, and the remote value appears only in the conflict.
    void threeWay_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("merged");
        QTest::addColumn<QStringList>("conflicts");

        const QString petar = row(Petar, "Petar;1;A;;");
        const QString djurdja = row(Djurdja, "Đurđa;2;A;N;");
        QTest::newRow("nothing changed") << petar << petar << petar << petar << QStringList();
        QTest::newRow("added on each side")
            << petar << petar + djurdja << petar + row(Cedomir, "Čedomir;3;;A;")
            << petar + djurdja + row(Cedomir, "Čedomir;3;;A;") << QStringList();
        QTest::newRow("added alike on both")
            << petar << petar + djurdja << petar + djurdja << petar + djurdja << QStringList();
        // The base has no such key, so there is no old value to decide by. Flat and cells agree on
        // both sides, which leaves the owner as the single conflict.
        QTest::newRow("added differently on both")
            << petar << petar + djurdja << petar + row(Djurdja, "Đurđa M.;2;A;N;")
            << petar + djurdja << QStringList{Djurdja + "|Vlasnik ključa|Đurđa|Đurđa M."};
        QTest::newRow("removed here")
            << petar + djurdja << petar << petar + djurdja << petar << QStringList();
        QTest::newRow("removed there")
            << petar + djurdja << petar + djurdja << djurdja << djurdja << QStringList();
        QTest::newRow("different keys changed")
            << petar + djurdja << row(Petar, "Petar P.;1;A;;") + djurdja
            << petar + row(Djurdja, "Đurđa;2;A;A;")
            << row(Petar, "Petar P.;1;A;;") + row(Djurdja, "Đurđa;2;A;A;") << QStringList();
        // Merging goes field by field: the owner comes from the local side, flat 7, the N under
        // Ulaz B and the note from the remote one.
        QTest::newRow("different fields of one key changed")
            << petar << row(Petar, "Petar P.;1;A;;") << row(Petar, "Petar;7;A;N;Napomena")
            << row(Petar, "Petar P.;7;A;N;Napomena") << QStringList();
        QTest::newRow("changed alike on both")
            << petar << row(Petar, "Petar P.;1;N;;") << row(Petar, "Petar P.;1;N;;")
            << row(Petar, "Petar P.;1;N;;") << QStringList();
        QTest::newRow("owner changed to two values")
            << petar << row(Petar, "Petar Ana;1;A;;") << row(Petar, "Petar Marko;1;A;;")
            << row(Petar, "Petar Ana;1;A;;")
            << QStringList{Petar + "|Vlasnik ključa|Petar Ana|Petar Marko"};
        // An emptied cell counts as a change too: A became N here and empty there, so the expected
        // text ends with a bare separator.
        QTest::newRow("a cell changed to two values")
            << petar << row(Petar, "Petar;1;N;;") << row(Petar, "Petar;1;;;")
            << row(Petar, "Petar;1;N;;") << QStringList{Petar + "|Ulaz A|N|"};
        // A deletion against a change is one conflict on the whole key, filed under the key
        // column. The deleted side reads "obrisan", the other lists the key's data with its cells
        // named; the empty Ulaz B cell is left out.
        QTest::newRow("deleted here, changed there")
            << petar + djurdja << djurdja << row(Petar, "Petar;1;N;;") + djurdja << djurdja
            << QStringList{Petar + "|ID ključa|obrisan|Petar;1;Ulaz A=N;"};
        QTest::newRow("changed here, deleted there")
            << petar + djurdja << row(Petar, "Petar;1;N;A;") + djurdja << djurdja
            << row(Petar, "Petar;1;N;A;") + djurdja
            << QStringList{Petar + "|ID ključa|Petar;1;Ulaz A=N;Ulaz B=A;|obrisan"};
        const QString withGarage =
            QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Garaza;Napomena\r\n");
        // The local rows lack the Garaza column, which must not count as clearing its cells: Petar
        // keeps the remote A there along with his new local owner.
        QTest::newRow("a new entrance there, a key edited here")
            << petar + djurdja << row(Petar, "Petar P.;1;A;;") + djurdja
            << withGarage + row(Petar, "Petar;1;A;;A;") + row(Djurdja, "Đurđa;2;A;N;;")
            << withGarage + row(Petar, "Petar P.;1;A;;A;") + row(Djurdja, "Đurđa;2;A;N;;")
            << QStringList();
        const QString withCellar =
            QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Podrum;Napomena\r\n");
        // Both columns survive, Garaza before Podrum and both ahead of the note, and Petar gets N
        // from one side and A from the other.
        QTest::newRow("a new entrance on each side")
            << petar << withGarage + row(Petar, "Petar;1;A;;N;")
            << withCellar + row(Petar, "Petar;1;A;;A;")
            << QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Garaza;Podrum;"
                              "Napomena\r\n") +
                   row(Petar, "Petar;1;A;;N;A;")
            << QStringList();
        QTest::newRow("the register new on both sides")
            << QString() << petar << petar + djurdja << petar + djurdja << QStringList();
    }

    void threeWay()
    {
        QFETCH(QString, base);
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(QString, merged);
        QFETCH(QStringList, conflicts);
        // An empty base is passed as a default-constructed register, not as one parsed from the
        // bare header with its two entrances.
        const RegisterMergeResult result = MergeRegisters(
            base.isEmpty() ? BuildingRegister() : reg(base), reg(local), reg(remote));
        // The expected text goes through the same parser, so registers are compared rather than
        // bytes. The conflicts must also match in order.
        QCOMPARE(result.reg, reg(merged));
        QCOMPARE(conflictTexts(result.conflicts), conflicts);
    }

    // Taking either side of a conflict, the whole key's as well, gives that side's register.
    void takingASide_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        const QString petar = row(Petar, "Petar;1;A;;");
        QTest::newRow("a field") << row(Petar, "Petar Ana;1;A;;")
                                 << row(Petar, "Petar Marko;1;A;;");
        QTest::newRow("a cell") << row(Petar, "Petar;1;N;;") << row(Petar, "Petar;1;;;");
        QTest::newRow("a key deleted here") << QString() << row(Petar, "Petar;1;N;A;Izgubljen");
        // The owner is Petar; "x" with a semicolon and quotes inside, so the whole key's text in
        // the conflict must survive being split into fields again.
        QTest::newRow("a key deleted there")
            << row(Petar, "\"Petar; \"\"x\"\"\";1;N;A;") << QString();
    }

    void takingASide()
    {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        // Each data row has to differ from this base in a way that gives exactly one conflict, as
        // only the first is resolved below.
        const BuildingRegister base = reg(row(Petar, "Petar;1;A;;"));
        const RegisterMergeResult result = MergeRegisters(base, reg(local), reg(remote));
        QCOMPARE(result.conflicts.size(), 1);
        const RegisterConflict& conflict = result.conflicts.front();
        // Each pass starts from a fresh copy, because setting the value alters the register. The
        // local pass must also succeed where the merge already holds that value, or has already
        // dropped the key.
        for (const bool takeRemote : {false, true}) {
            BuildingRegister taken = result.reg;
            QCOMPARE(SetFieldValue(taken, conflict.keyId, conflict.field,
                                   takeRemote ? conflict.remoteValue : conflict.localValue),
                     QString());
            QCOMPARE(taken, reg(takeRemote ? remote : local));
        }
    }

    void conflictsReadBack()
    {
        // The values include a semicolon, quotes and an empty text, so the written form must keep
        // separators inside values apart from those between them.
        const QList<RegisterConflict> conflicts = {
            {Petar, "Vlasnik ključa", "Petar; \"A\"", "Ana", "", "Marko",
             QDateTime(QDate(2027, 1, 4), QTime(22, 40))},
            {Djurdja, "ID ključa", "obrisan", "Ana", "Đurđa;2;Ulaz A=A;", "Marko",
             QDateTime(QDate(2027, 1, 4), QTime(22, 41))}};
        QCOMPARE(ParseRegisterConflicts(RegisterConflictsBytes(conflicts)), conflicts);
        QString reason;
        // Bytes with a foreign header and a row longer than it must be refused, with a reason
        // given.
        QVERIFY(!ParseRegisterConflicts("ID;Polje\r\na;b;c\r\n", &reason));
        QVERIFY(!reason.isEmpty());
    }

    // Both laptops' lines in time order, each once; the header with the operator's column wins,
    // and lines written before it came stay as they were.
    void journalsUnite()
    {
        const QByteArray bom = "\xEF\xBB\xBF";
        const QByteArray oldHeader = "Datum i vreme;Identifikacija;Rezultat\r\n";
        const QByteArray header = "Datum i vreme;Identifikacija;Rezultat;Operater\r\n";
        const QByteArray before = "2027-01-04T10:00:00+01:00;Ulaz A;uspešno\r\n";
        const QByteArray ana1 = "2027-01-04T12:00:00+01:00;Ulaz A;uspešno;Ana\r\n";
        const QByteArray marko1 = "2027-01-04T12:00:00+01:00;Ulaz A;uspešno;Marko\r\n";
        const QByteArray ana2 = "2027-01-04T13:30:00+01:00;Ulaz B;greška;Ana\r\n";
        const QByteArray marko2 = "2027-01-04T12:15:00+00:00;\"Ulaz;C\";uspešno;Marko\r\n";
        // The local journal already mixes lengths: its header and first line have three cells,
        // Ana's lines four.
        const QByteArray local = bom + oldHeader + before + ana1 + ana2;
        const QByteArray remote = bom + header + before + marko1 + marko2;
        const JournalMergeResult merged = MergeJournals(local, remote);
        QVERIFY2(merged.ok(), qPrintable(merged.error));
        // 12:15 UTC is 13:15 in Belgrade's winter time: before Ana's 13:30.
        QCOMPARE(merged.bytes, bom + header + before + ana1 + marko1 + marko2 + ana2);
        // Uniting again with a journal already contained adds nothing, and the older header does
        // not displace the newer one.
        QCOMPARE(MergeJournals(merged.bytes, local).bytes, merged.bytes);
        QCOMPARE(MergeJournals({}, remote).bytes, remote);
        // A quote left open makes the whole merge fail instead of yielding a partial journal as a
        // success.
        QVERIFY(!MergeJournals(local, "\"open quote;\r\n").ok());
    }
};

QTEST_GUILESS_MAIN(TestRegisterMerge)
#include "test_RegisterMerge.moc"
