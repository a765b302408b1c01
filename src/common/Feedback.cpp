/*
 * Makes texts fit for display or a terminal. printableText also turns line breaks into "?", so it
 * suits single lines.
 */
#include "common/Feedback.h"

#include <QRegularExpression>

QString displayText(const QString& text)
{
    // The pairs come before the lone "\r"; otherwise "\r\n" would become two breaks.
    static const QRegularExpression breaks(QStringLiteral("\n\r|\r\n|\r"));
    return QString(text).replace(breaks, QStringLiteral("\n"));
}

QString printableText(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    return text;
}

QString Feedback::kindName(Box kind)
{
    switch (kind) {
    case Box::Plain:
        return QStringLiteral("message");
    case Box::Error:
        return QStringLiteral("error");
    case Box::Warning:
        return QStringLiteral("warning");
    case Box::Information:
        return QStringLiteral("information");
    }
    return QStringLiteral("message");
}
