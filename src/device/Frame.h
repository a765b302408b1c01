#pragma once

#include <array>
#include <cstdint>

// Every request is built in a 65-byte buffer; replies are read into one of the same size.
constexpr int FrameSize = 65;
using FrameBuffer = std::array<std::uint8_t, FrameSize>;

// Bytes of a frame that must never be shown (password characters).
struct SecretBytes
{
    int from = 0;
    int count = 0;
};

// Little-endian numbers inside frames.
void putUint16(FrameBuffer& frame, int at, unsigned value);
void putUint24(FrameBuffer& frame, int at, unsigned value);
unsigned getUint16(const FrameBuffer& frame, int at);
unsigned getUint24(const FrameBuffer& frame, int at);
