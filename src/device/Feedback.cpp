/*
 * Turns CR LF, LF CR and lone CR breaks into single newlines.
 */
#include "device/Feedback.h"

#include <QRegularExpression>

QString displayText(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\n\r|\r\n|\r"));
    return QString(text).replace(breaks, QStringLiteral("\n"));
}
