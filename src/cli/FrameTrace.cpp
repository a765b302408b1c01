/*
 * Formats one frame exchange as text lines, with the secret range masked in the sent bytes only.
 */
#include "cli/FrameTrace.h"

QString HexBytes(const std::uint8_t* bytes, int count, SecretBytes secret)
{
    QStringList digits;
    digits.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The range is half-open: from 2 with count 3 hides indexes 2, 3 and 4.
        const bool hidden = i >= secret.from && i < secret.from + secret.count;
        digits.append(hidden
                          ? QStringLiteral("**")
                          : QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper());
    }
    return digits.join(u' ');
}

QStringList FrameTraceLines(const std::uint8_t* sent, int sendLength, SecretBytes secret,
                            const std::uint8_t* reply, int received)
{
    QStringList lines{QStringLiteral("> ") + HexBytes(sent, sendLength, secret)};
    // A reply of zero bytes leaves a bare "<".
    if (reply)
        lines.append((QStringLiteral("< ") + HexBytes(reply, received)).trimmed());
    return lines;
}
