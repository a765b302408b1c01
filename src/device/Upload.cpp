#include "device/Upload.h"

#include "device/Commands.h"
#include "device/Feedback.h"
#include "device/KeyMemory.h"
#include "device/mpusb.h"

#include <algorithm>
#include <span>

namespace {

constexpr int LastKeyBlock = KeyBlockCount - 1;
constexpr int HalfBlock = SlotsPerKeyBlock / 2;

// The eight keySlots of key block b: rows 8b to 8b + 7, empty past the last row.
KeyBlock slotsOfBlock(const QList<KeyRecord>& rows, int block)
{
    KeyBlock keySlots;
    for (int i = 0; i < SlotsPerKeyBlock; ++i) {
        const qsizetype row = qsizetype(SlotsPerKeyBlock) * block + i;
        if (row < rows.size())
            keySlots[i] = SlotFromRecord(rows.at(row));
    }
    return keySlots;
}

// The confirmation of a second frame: opcode 18, accepted, and the number of the block sent.
bool confirms(const FrameBuffer& reply, int block)
{
    return reply[0] == Opcode::WriteMemory && reply[2] != 0 &&
           (reply[3] | (reply[4] << 8)) == block;
}

bool writePair(Link& link, UploadFrame first, UploadFrame second, int block,
               const UploadPayload& firstPayload, const UploadPayload& secondPayload)
{
    FrameBuffer reply{};
    if (!WriteUploadFrame(link, first, block, firstPayload, reply))
        return false;
    reply = {};
    return WriteUploadFrame(link, second, block, secondPayload, reply) && confirms(reply, block);
}

// The ten frames of one key block. The KeyIDs were checked before the first frame.
bool writeKeyBlock(Link& link, const KeyBlock& keySlots, int block)
{
    const std::span<const KeySlot, SlotsPerKeyBlock> all(keySlots);
    if (!writePair(link, UploadFrame::KeysFirst, UploadFrame::KeysSecond, block,
                   EncodeKeyHalf(all.first<HalfBlock>()).value(),
                   EncodeKeyHalf(all.last<HalfBlock>()).value()))
        return false;
    for (int k = 0; k < OwnerBlocksPerKeyBlock; ++k) {
        if (!writePair(link, UploadFrame::OwnerFirst, UploadFrame::OwnerSecond,
                       OwnerBlocksPerKeyBlock * block + k, EncodeOwnerRecord(keySlots[2 * k]),
                       EncodeOwnerRecord(keySlots[2 * k + 1])))
            return false;
    }
    return true;
}

UploadResult writeAllBlocks(Link& link, Feedback& feedback, const QList<KeyRecord>& rows,
                            const std::function<void(int)>& progress)
{
    for (int b = 0; b < KeyBlockCount; ++b) {
        if (!writeKeyBlock(link, slotsOfBlock(rows, b), b)) {
            feedback.message(UploadErrorText);
            return UploadResult::WriteFailed;
        }
        if (progress)
            progress(b * 100 / LastKeyBlock);
    }
    return UploadResult::Written;
}

UploadResult runOverOpenLink(Link& link, Feedback& feedback, const QList<KeyRecord>& rows,
                             const std::function<void(int)>& progress,
                             const std::function<bool()>& mayStart)
{
    if (!link.ReopenLink(0) || !CheckModelName(link, ExpectedModel))
        return UploadResult::LinkFailed;
    feedback.processEvents(); // the last chance for a cancel to arrive
    if (mayStart && !mayStart())
        return UploadResult::Cancelled;
    return writeAllBlocks(link, feedback, rows, progress);
}

} // namespace

QString BadKeyIdText(const QString& keyId)
{
    return QStringLiteral("Tabela sadrži neispravan ID ključa: ") + keyId +
           QStringLiteral("\rUpis u uređaj nije započet!");
}

int FindBadKeyId(const QList<KeyRecord>& rows)
{
    const qsizetype written = std::min<qsizetype>(rows.size(), KeyTableCapacity);
    for (qsizetype row = 0; row < written; ++row) {
        if (!KeyIdToRom(rows.at(row).KeyID))
            return int(row);
    }
    return -1;
}

UploadRun UploadKeyTable(Link& link, Feedback& feedback, const QList<KeyRecord>& rows,
                         const std::function<void(int)>& progress,
                         const std::function<bool()>& mayStart)
{
    if (const int bad = FindBadKeyId(rows); bad >= 0) {
        feedback.warning(BadKeyIdText(rows.at(bad).KeyID));
        return {UploadResult::BadKeyId, bad};
    }
    const UploadResult result = runOverOpenLink(link, feedback, rows, progress, mayStart);
    link.CloseLink();
    return {result};
}
