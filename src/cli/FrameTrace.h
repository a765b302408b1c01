#pragma once

#include "device/Frame.h"

#include <QString>
#include <QStringList>

// Bytes as two upper-case hexadecimal digits each, separated by single blanks; the bytes of
// `secret` are shown as "**".
QString HexBytes(const std::uint8_t* bytes, int count, SecretBytes secret = {});

// The trace of one frame, in the form of the link's frame observer: "> " and the bytes sent,
// then, when a reply was read, "< " and the bytes received.
QStringList FrameTraceLines(const std::uint8_t* sent, int sendLength, SecretBytes secret,
                            const std::uint8_t* reply, int received);
