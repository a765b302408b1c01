#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// The command-line tool's manual page against the tool's own --help: whatever the help
// offers, the manual describes.

namespace {

struct Output
{
    int exitCode = -1;
    QString out;
    QString err;
};

Output runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // One line per term, so that a term is never wrapped; no pager.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("400"));
    environment.insert(QStringLiteral("MANPAGER"), QStringLiteral("cat"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The usage entries: each begins with the program's name; deeper lines continue it.
QStringList usageEntries(const QString& help)
{
    QStringList entries;
    const qsizetype usage = help.indexOf(QStringLiteral("Upotreba:\n"));
    const qsizetype end = help.indexOf(QStringLiteral("\n\n"), usage);
    for (const QString& line : help.mid(usage, end - usage).split(u'\n').mid(1)) {
        if (line.startsWith(QStringLiteral("  zelvo40dx-cli ")))
            entries.append(line.mid(16));
        else if (!entries.isEmpty())
            entries.last() += u' ' + line;
    }
    return entries;
}

// The leading lower-case names of a usage text: the words of a command; operands and options
// end it.
QStringList commandWords(const QString& usage)
{
    static const QRegularExpression name(QStringLiteral("^[a-z][a-z0-9-]*$"));
    QStringList words;
    for (const QString& word : usage.split(u' ', Qt::SkipEmptyParts)) {
        if (!name.match(word).hasMatch())
            break;
        words.append(word);
    }
    return words;
}

// The commands of the usage, as their words: "check-id", "device info", "building adopt".
// Bracketed groups (repeated or not) are optional parts, not words of the command. " | " parts of
// an entry are alternative subcommands of its command ("building adopt ... | status ...").
QStringList helpCommands(const QString& help)
{
    static const QRegularExpression optionalPart(QStringLiteral("\\[[^\\[\\]]*\\](?:\\.\\.\\.)?"));
    QStringList commands;
    for (QString entry : usageEntries(help)) {
        while (entry.contains(optionalPart))
            entry.remove(optionalPart);
        const QStringList alternatives = entry.split(QStringLiteral(" | "));
        const QStringList first = commandWords(alternatives.first());
        for (const QString& alternative : alternatives) {
            QStringList words = commandWords(alternative);
            if (alternative != alternatives.first() && !first.isEmpty())
                words.prepend(first.first());
            if (!words.isEmpty() && !commands.contains(words.join(u' ')))
                commands.append(words.join(u' '));
        }
    }
    return commands;
}

QStringList helpOptions(const QString& help)
{
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[a-z][a-z0-9-]*"));
    QStringList options;
    for (const QRegularExpressionMatch& match : option.globalMatch(help)) {
        if (!options.contains(match.captured()))
            options.append(match.captured());
    }
    return options;
}

// The text of one section of the rendered page: from its heading to the next one.
QString section(const QString& page, const QString& heading)
{
    const qsizetype start = page.indexOf(QStringLiteral("\n") + heading + u'\n');
    if (start < 0)
        return {};
    static const QRegularExpression nextHeading(QStringLiteral("\n[A-Z][A-Z ]+\n"));
    const qsizetype end = page.indexOf(nextHeading, start + heading.size() + 1);
    return page.mid(start, end < 0 ? -1 : end - start);
}

// A term of a section is a line at the terms' indent (the text below it stands deeper).
bool hasTermStartingWith(const QString& text, const QString& words)
{
    const QRegularExpression term(QStringLiteral("^ {7}(?:\\S.*[ ,])?") +
                                      QRegularExpression::escape(words) +
                                      QStringLiteral("(?:[ ,=]|$)"),
                                  QRegularExpression::MultilineOption);
    return text.contains(term);
}

} // namespace

class TestManual : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const Output help = runProgram(QStringLiteral(ZELVO_CLI), {QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        help_ = help.out;
        QVERIFY(!helpCommands(help_).isEmpty());
    }

    void rendersWithoutWarnings()
    {
        const Output page =
            runProgram(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"),
                                               QStringLiteral(ZELVO_CLI_MANUAL_PAGE)});
        QCOMPARE(page.exitCode, 0);
        QVERIFY2(page.err.isEmpty(), qPrintable(page.err));
        QVERIFY(page.out.contains(QStringLiteral("zelvo40dx-cli - ")));
        page_ = page.out;
    }

    // Every command of the usage is a term of COMMANDS, every option of the help a term of
    // OPTIONS; all that is missing is named at once.
    void listsEveryCommandAndOptionOfTheHelp()
    {
        QVERIFY(!page_.isEmpty());
        QStringList missing;
        const QString commands = section(page_, QStringLiteral("COMMANDS"));
        for (const QString& command : helpCommands(help_)) {
            if (!hasTermStartingWith(commands, command))
                missing.append(command);
        }
        const QString options = section(page_, QStringLiteral("OPTIONS"));
        for (const QString& option : helpOptions(help_)) {
            if (!hasTermStartingWith(options, option))
                missing.append(option);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

private:
    QString help_;
    QString page_;
};

QTEST_GUILESS_MAIN(TestManual)
#include "test_manual.moc"
