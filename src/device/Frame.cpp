/*
 * Packs and unpacks frame numbers, the 24-bit pair building on the 16-bit pair. Indexes are
 * unchecked, so a number's last byte must lie below FrameSize.
 */
#include "device/Frame.h"

void putUint16(FrameBuffer& frame, int at, unsigned value)
{
    frame[at] = value & 0xFF;
    frame[at + 1] = (value >> 8) & 0xFF;
}

void putUint24(FrameBuffer& frame, int at, unsigned value)
{
    putUint16(frame, at, value);
    frame[at + 2] = (value >> 16) & 0xFF;
}

unsigned getUint16(const FrameBuffer& frame, int at)
{
    return frame[at] | (frame[at + 1] << 8);
}

unsigned getUint24(const FrameBuffer& frame, int at)
{
    return getUint16(frame, at) | (frame[at + 2] << 16);
}
