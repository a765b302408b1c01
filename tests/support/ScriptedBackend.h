#pragma once

#include "device/UsbBackend.h"

#include <QByteArray>
#include <QList>

// A backend that records every frame written and answers reads from a script of replies.
class ScriptedBackend : public UsbBackend
{
public:
    int deviceCount(const char*) override { return devices; }
    int open(int, const char*, const char*, int direction, int) override
    {
        return refuseOpen || direction == refusedDirection ? -1 : 10 + direction;
    }
    int write(int handle, const std::uint8_t* data, int length, int* sent, int timeout) override
    {
        written << QByteArray(reinterpret_cast<const char*>(data), length);
        writeTimeouts << timeout;
        if (handle == -1 || failWrite)
            return fail();
        *sent = length;
        return 1;
    }
    int read(int handle, std::uint8_t* data, int expected, int* received, int timeout) override
    {
        readTimeouts << timeout;
        *received = 0;
        if (expected == 0)
            return 1;
        if (handle == -1 || failRead || replies.isEmpty())
            return fail();
        const QByteArray reply = replies.takeFirst();
        // A reply longer than expected is counted whole, as the library counts it.
        *received = int(reply.size());
        std::copy_n(reply.constData(), std::min<int>(expected, reply.size()), data);
        return 1;
    }
    void close(int handle) override { closed << handle; }
    int lastError() const override { return error; }

    int fail()
    {
        error = errorCode;
        return 0;
    }

    int devices = 1;
    bool refuseOpen = false;
    int refusedDirection = -1; // only the pipe of this direction (0 out, 1 in) is refused
    bool failWrite = false;
    bool failRead = false;
    int errorCode = InvalidHandle;
    int error = 0;
    QList<QByteArray> replies;
    QList<QByteArray> written;
    QList<int> writeTimeouts;
    QList<int> readTimeouts;
    QList<int> closed;
};

// A reply of the given length whose leading bytes are `head`, the rest zero.
inline QByteArray replyBytes(std::initializer_list<int> head, int length)
{
    QByteArray bytes(length, '\0');
    int i = 0;
    for (int b : head)
        bytes[i++] = char(b);
    return bytes;
}
