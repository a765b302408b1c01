/*
 * Checks the arithmetic and the rules behind the duration fields and the operating mode, with no
 * widgets involved. Times are whole tenths of a second; SplitDuration and JoinDuration convert
 * them to and from days, hours, minutes, seconds and tenths without limits. A DurationGroup adds
 * the limits of its kind each time set() changes a field, and fill() goes through the same rules
 * field by field. The expected fields are written as one text, which keeps a data row short and a
 * failure readable.
 */
#include "settings/Durations.h"

#include "device/DeviceSession.h"

#include <QTest>

// Qt Test keeps data columns in QVariant, which needs these types declared. The macro specialises
// a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(DurationGroup::Kind)
Q_DECLARE_METATYPE(DurationField)

namespace {

// "days hours minutes seconds tenths"
QString fieldsText(const DurationFields& fields)
{
    QStringList parts;
    for (int value : fields.values)
        parts << QString::number(value);
    return parts.join(QLatin1Char(' '));
}

constexpr auto LockOn = DurationGroup::Kind::LockOn;
constexpr auto Pause = DurationGroup::Kind::Pause;

} // namespace

class TestDurations : public QObject
{
    Q_OBJECT

private slots:
    void splitAndJoin_data()
    {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<QString>("fields");
        QTest::newRow("zero") << 0 << "0 0 0 0 0";
        QTest::newRow("2.5 s") << 25 << "0 0 0 2 5";
        // 936005 is 864000 for the day, 72000 for two hours and 5 tenths.
        QTest::newRow("1 day 2 h 0.5 s") << 936005 << "1 2 0 0 5";
        QTest::newRow("every field") << 864000 + 3 * 36000 + 4 * 600 + 5 * 10 + 6 << "1 3 4 5 6";
        QTest::newRow("15 days") << 12960000 << "15 0 0 0 0";
        // Splitting knows no limit of 15 days: 19 days take 16416000, 10 hours 360000, 2 minutes
        // 1200, and the 15 left are 1 second and 5 tenths.
        QTest::newRow("24-bit maximum") << 16777215 << "19 10 2 1 5";
    }

    void splitAndJoin()
    {
        QFETCH(int, tenths);
        QFETCH(QString, fields);
        QCOMPARE(fieldsText(SplitDuration(tenths)), fields);
        // Joining the fields has to give back the same number, so splitting loses nothing.
        QCOMPARE(JoinDuration(SplitDuration(tenths)), tenths);
    }

    // Filling sets seconds, minutes, hours, days and tenths in this order, each through the
    // group's rules.
    void fill_data()
    {
        QTest::addColumn<DurationGroup::Kind>("kind");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("fields");
        QTest::newRow("lock-on 2.5 s") << LockOn << 25 << "0 0 0 2 5";
        QTest::newRow("lock-on 1 day 2 h 0.5 s") << LockOn << 936005 << "1 2 0 0 5";
        // Each field is set to the 0 it already has, which is no change, so the shortest time is
        // not enforced and a stored 0 stays 0.
        QTest::newRow("lock-on 0 runs no rule") << LockOn << 0 << "0 0 0 0 0";
        // Below a second, lock-on goes down to 2 tenths, so 1 is raised to 2.
        QTest::newRow("lock-on 0.1 s") << LockOn << 1 << "0 0 0 0 2";
        // Seconds become 1 first, and 1 tenth is then allowed. With tenths first, 0.1 s would be
        // raised to 0.2 s and the result would be 1.2 s.
        QTest::newRow("lock-on 1.1 s: seconds before tenths") << LockOn << 11 << "0 0 0 1 1";
        QTest::newRow("lock-on 15 days") << LockOn << 12960000 << "15 0 0 0 0";
        // Days reach 15 before the tenths are set, and at 15 days the other fields cannot rise, so
        // the last tenth is dropped.
        QTest::newRow("lock-on 15 days 0.1 s") << LockOn << 12960001 << "15 0 0 0 0";
        // The split gives 19 days; the group cuts them to 15 and zeroes the hours, minutes and
        // seconds set before.
        QTest::newRow("lock-on beyond 15 days") << LockOn << 16777215 << "15 0 0 0 0";
        QTest::newRow("pause 0 runs no rule") << Pause << 0 << "0 0 0 0 0";
        // The shortest pause is a whole second, so 0.5 s becomes 1 second and the tenths go to 0.
        QTest::newRow("pause 0.5 s") << Pause << 5 << "0 0 0 1 0";
        QTest::newRow("pause 1.5 s: seconds before tenths") << Pause << 15 << "0 0 0 1 5";
        QTest::newRow("pause 1 day") << Pause << 864000 << "1 0 0 0 0";
        // 13000007 splits into 15 days, 1 hour, 6 minutes, 40 seconds and 7 tenths; reaching 15
        // days zeroes the rest and the tenths set afterwards are refused.
        QTest::newRow("pause beyond 15 days") << Pause << 13000007 << "15 0 0 0 0";
    }

    void fill()
    {
        QFETCH(DurationGroup::Kind, kind);
        QFETCH(int, stored);
        QFETCH(QString, fields);
        DurationGroup group(kind);
        group.fill(stored);
        QCOMPARE(fieldsText(group.fields()), fields);
    }

    // A group filled from a stored time, one field set, and the five fields afterwards.
    void rules_data()
    {
        QTest::addColumn<DurationGroup::Kind>("kind");
        QTest::addColumn<int>("stored");
        QTest::addColumn<DurationField>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("fields");
        using F = DurationField;
        QTest::newRow("lock-on days to 15 zeroes the rest")
            << LockOn << 936005 << F::Days << 15 << "15 0 0 0 0";
        QTest::newRow("lock-on hours cannot rise at 15 days")
            << LockOn << 12960000 << F::Hours << 5 << "15 0 0 0 0";
        QTest::newRow("lock-on tenths cannot rise at 15 days")
            << LockOn << 12960000 << F::Tenths << 3 << "15 0 0 0 0";
        // A value beyond the range is brought to its end and then treated as such: 20 days become
        // 15, and the 2.5 s already there are zeroed.
        QTest::newRow("lock-on days beyond range") << LockOn << 25 << F::Days << 20 << "15 0 0 0 0";
        // Minutes end at 59 and nothing is carried over: 75 does not become 1 hour and 15 minutes.
        QTest::newRow("lock-on minutes beyond range")
            << LockOn << 25 << F::Minutes << 75 << "0 0 59 2 5";
        // The fields were zeroed at 15 days, so going down to 14 finds zeros; the earlier values
        // do not come back.
        QTest::newRow("lock-on days below 15 keep the rest")
            << LockOn << 12960000 << F::Days << 14 << "14 0 0 0 0";
        // The rule looks at the whole time after the change: 1.0 s would become 0, so the tenths
        // are raised to 2.
        QTest::newRow("lock-on seconds 1 to 0 leaves 0.2 s")
            << LockOn << 10 << F::Seconds << 0 << "0 0 0 0 2";
        QTest::newRow("lock-on tenths 0 at the shortest")
            << LockOn << 2 << F::Tenths << 0 << "0 0 0 0 2";
        QTest::newRow("lock-on tenths 1 at the shortest")
            << LockOn << 2 << F::Tenths << 1 << "0 0 0 0 2";
        QTest::newRow("lock-on tenths 9 at the shortest")
            << LockOn << 2 << F::Tenths << 9 << "0 0 0 0 9";
        QTest::newRow("lock-on stored 0, the same value is no change")
            << LockOn << 0 << F::Seconds << 0 << "0 0 0 0 0";
        // Once a change is made, only the resulting time counts: 1 minute is long enough, so the
        // tenths stay 0.
        QTest::newRow("lock-on stored 0, a change runs the rules")
            << LockOn << 0 << F::Minutes << 1 << "0 0 1 0 0";
        QTest::newRow("lock-on stored 0, tenths below 2")
            << LockOn << 0 << F::Tenths << 1 << "0 0 0 0 2";
        QTest::newRow("pause days to 15 zeroes the rest")
            << Pause << 936005 << F::Days << 15 << "15 0 0 0 0";
        QTest::newRow("pause tenths change below a second")
            << Pause << 0 << F::Tenths << 5 << "0 0 0 1 0";
        QTest::newRow("pause seconds 1 to 0") << Pause << 10 << F::Seconds << 0 << "0 0 0 1 0";
        // 1.5 s without its second would be 0.5 s, below the shortest pause; the second is put
        // back and the tenths are dropped.
        QTest::newRow("pause seconds 1 to 0 with tenths")
            << Pause << 15 << F::Seconds << 0 << "0 0 0 1 0";
        // 620 tenths are 1 minute and 2 seconds. The 2 seconds left are still long enough, so
        // nothing is corrected.
        QTest::newRow("pause minutes to 0 with seconds left")
            << Pause << 600 + 20 << F::Minutes << 0 << "0 0 0 2 0";
        QTest::newRow("pause hours to 0 at 1 h") << Pause << 36000 << F::Hours << 0 << "0 0 0 1 0";
        QTest::newRow("pause stored 0, the same value is no change")
            << Pause << 0 << F::Hours << 0 << "0 0 0 0 0";
    }

    void rules()
    {
        QFETCH(DurationGroup::Kind, kind);
        QFETCH(int, stored);
        QFETCH(DurationField, field);
        QFETCH(int, value);
        QFETCH(QString, fields);
        DurationGroup group(kind);
        group.fill(stored);
        // Only this one change is under test, but the fill before it has already gone through the
        // rules, so the stored times are chosen to pass them unchanged.
        group.set(field, value);
        QCOMPARE(fieldsText(group.fields()), fields);
    }

    void longestTimeIsFifteenDays()
    {
        DurationGroup group(LockOn);
        group.set(DurationField::Days, 15);
        // Refused at 15 days: were the hours taken, the time would be 23 hours beyond
        // LongestDuration.
        group.set(DurationField::Hours, 23);
        QCOMPARE(group.tenths(), LongestDuration);
    }

    void modeMapping_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("tick"); // -1: left as it is
        QTest::addColumn<int>("readBack");
        QTest::newRow("on/off") << 0 << 0 << -1 << 0;
        QTest::newRow("impulse") << 1 << 1 << 0 << 1;
        QTest::newRow("cancellable") << 2 << 1 << 1 << 2;
        // Values above 2 are shown as cancellable and read back as 2, so the original number is
        // not kept.
        QTest::newRow("any other value") << 200 << 1 << 1 << 2;
    }

    void modeMapping()
    {
        QFETCH(int, mode);
        QFETCH(int, index);
        QFETCH(int, tick);
        QFETCH(int, readBack);
        const ModeControls controls = ControlsForMode(mode);
        QCOMPARE(controls.index, index);
        // For on/off there is no tick at all, which differs from a tick of false: the check box is
        // to be left alone.
        QCOMPARE(controls.cancellable.has_value(), tick >= 0);
        if (controls.cancellable)
            QCOMPARE(int(*controls.cancellable), tick);
        // A missing tick counts as false here; index 0 gives on/off either way.
        QCOMPARE(ModeFromControls(index, controls.cancellable.value_or(false)), readBack);
    }

    void onOffIgnoresTheCheckBox()
    {
        // The box may still be ticked from another mode, and index 0 has to win over it.
        QCOMPARE(ModeFromControls(0, true), int(OperatingSettings::OnOff));
    }
};

// Nothing here needs a screen, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestDurations)
#include "test_Durations.moc"
