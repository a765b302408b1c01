#include "app/LatinLocale.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>

#include <clocale>

namespace {

// The variables of the environment that Qt reads a locale from; LANGUAGE is a list.
constexpr const char* LocaleVariables[] = {"LC_ALL",     "LC_NUMERIC",     "LC_TIME",
                                           "LC_COLLATE", "LC_MONETARY",    "LC_MESSAGES",
                                           "LC_PAPER",   "LC_MEASUREMENT", "LANG"};

class LatinTypes : public QFileIconProvider
{
public:
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("Fascikla");
        const QString suffix = info.suffix().toLower();
        if (suffix == u"zvk")
            return QStringLiteral("Lista ključeva");
        if (suffix == u"csv")
            return QStringLiteral("CSV dokument");
        if (suffix == u"pdf")
            return QStringLiteral("PDF dokument");
        return suffix.isEmpty() ? QStringLiteral("Datoteka")
                                : QStringLiteral("%1 datoteka").arg(suffix.toUpper());
    }
};

// "sr_RS" of "sr_RS.UTF-8@latin".
QByteArray languageOf(const QByteArray& name)
{
    qsizetype end = name.size();
    for (const char mark : {'.', '@'}) {
        if (const qsizetype at = name.indexOf(mark); at >= 0)
            end = qMin(end, at);
    }
    return name.left(end);
}

} // namespace

QByteArray SerbianLatinLocaleName(const QByteArray& name)
{
    // language[_territory][.charset][@modifier]
    const qsizetype modifier = name.indexOf('@');
    const QByteArray withoutModifier = modifier < 0 ? name : name.left(modifier);
    const qsizetype dot = withoutModifier.indexOf('.');
    const QByteArray charset = dot < 0 ? QByteArray() : withoutModifier.mid(dot);
    const QList<QByteArray> parts = languageOf(name).split('_');
    if (parts.front() != "sr")
        return name;
    QByteArray latin = "sr_Latn";
    for (qsizetype part = 1; part < parts.size(); ++part) {
        if (parts[part] != "Latn" && parts[part] != "Cyrl")
            latin += '_' + parts[part];
    }
    return latin + charset;
}

void UseSerbianLatinLocale()
{
    // Read now, under the desktop's names: the Latin ones are unknown to the C library, and
    // Qt's own reading of them at start leaves it as it is.
    std::setlocale(LC_ALL, "");
    // Fontconfig reads the same variables and knows no script in them: it keeps its language.
    if (qEnvironmentVariableIsEmpty("FC_LANG")) {
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            if (const QByteArray value = qgetenv(variable); !value.isEmpty()) {
                qputenv("FC_LANG", languageOf(value));
                break;
            }
        }
    }
    for (const char* variable : LocaleVariables) {
        const QByteArray value = qgetenv(variable);
        if (const QByteArray latin = SerbianLatinLocaleName(value);
            !value.isEmpty() && latin != value)
            qputenv(variable, latin);
    }
    if (const QByteArray languages = qgetenv("LANGUAGE"); !languages.isEmpty()) {
        QList<QByteArray> latin;
        for (const QByteArray& language : languages.split(':'))
            latin.append(SerbianLatinLocaleName(language));
        qputenv("LANGUAGE", latin.join(':'));
    }
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
}

std::unique_ptr<QAbstractFileIconProvider> NewLatinFileTypes()
{
    return std::make_unique<LatinTypes>();
}
