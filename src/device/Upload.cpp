/*
 * Sends the key table to the device and reports how far it got. UploadKeyTable checks the rows,
 * runs the caller's preparation and hands over to runOverOpenLink, which opens the link, checks
 * the model and offers the one chance to cancel. The rows then become a full memory image that is
 * sent block by block, as pairs of frames with one confirmation for each pair, and can be read
 * back and compared. One counter of confirmed slots is passed down through the writing and ends as
 * the run's rowsWritten.
 */
#include "device/Upload.h"

#include "common/Feedback.h"
#include "device/Commands.h"
#include "device/KeyMemory.h"
#include "device/mpusb.h"
#include "keys/KeyEntry.h"

#include <algorithm>
#include <span>

namespace {

// Divisor of the progress, so that the last block reaches exactly 100: block 0 reports 0, block 31
// reports 3100 / 63 = 49 and block 63 reports 100.
constexpr int LastKeyBlock = KeyBlockCount - 1;
constexpr int HalfBlock = SlotsPerKeyBlock / 2;

// The confirmation of a second frame: opcode 18, accepted, and the number of the block sent.
bool confirms(const FrameBuffer& reply, int block)
{
    // The block number comes back low byte first: owner block 255, the last one, is confirmed by
    // 255 in reply[3] and 0 in reply[4].
    return reply[0] == Opcode::WriteMemory && reply[2] != 0 &&
           (reply[3] | (reply[4] << 8)) == block;
}

bool writePair(Link& link, UploadFrame first, UploadFrame second, int block,
               const UploadPayload& firstPayload, const UploadPayload& secondPayload)
{
    FrameBuffer reply{};
    if (!WriteUploadFrame(link, first, block, firstPayload, reply))
        return false;
    // Emptied between the frames, so that nothing left from the first reply can pass as the
    // confirmation of the second.
    reply = {};
    return WriteUploadFrame(link, second, block, secondPayload, reply) && confirms(reply, block);
}

// The ten frames of one key block. The KeyIDs were checked before the first frame. A slot is
// written once the device has confirmed both its key and its owner record; `confirmedSlots`
// counts them.
bool writeKeyBlock(Link& link, std::span<const KeySlot, SlotsPerKeyBlock> keySlots, int block,
                   int& confirmedSlots)
{
    if (!writePair(link, UploadFrame::KeysFirst, UploadFrame::KeysSecond, block,
                   EncodeKeyHalf(keySlots.first<HalfBlock>()).value(),
                   EncodeKeyHalf(keySlots.last<HalfBlock>()).value()))
        return false;
    for (int k = 0; k < OwnerBlocksPerKeyBlock; ++k) {
        // Owner blocks are numbered through the whole memory, two slots each. Key block 5 with k =
        // 2 gives owner block 4 * 5 + 2 = 22, which holds this block's slots 4 and 5, slots 44 and
        // 45 of the memory.
        if (!writePair(link, UploadFrame::OwnerFirst, UploadFrame::OwnerSecond,
                       OwnerBlocksPerKeyBlock * block + k, EncodeOwnerRecord(keySlots[2 * k]),
                       EncodeOwnerRecord(keySlots[2 * k + 1])))
            return false;
        // Counted by the pair, since a pair is confirmed as a whole. A failure at k = 2 of key
        // block 5 leaves 5 * 8 + 4 = 44.
        confirmedSlots += 2;
    }
    return true;
}

UploadResult writeAllBlocks(Link& link, Feedback& feedback, const KeyMemoryImage& image,
                            const std::function<void(int)>& progress, int& confirmedSlots)
{
    for (int b = 0; b < KeyBlockCount; ++b) {
        const auto keySlots =
            std::span(image).subspan(SlotsPerKeyBlock * b).first<SlotsPerKeyBlock>();
        if (!writeKeyBlock(link, keySlots, b, confirmedSlots)) {
            feedback.message(UploadErrorText);
            return UploadResult::WriteFailed;
        }
        // Reported only after all frames of the block succeeded, so a failed block does not move
        // the progress.
        if (progress)
            progress(b * 100 / LastKeyBlock);
    }
    return UploadResult::Written;
}

// The written key memory as the device holds it, compared with what was sent.
UploadRun readBack(Link& link, Feedback& feedback, const KeyMemoryImage& sent,
                   const std::function<void(int)>& progress)
{
    feedback.processEvents(); // the dialog shows the finished write before the read starts
    KeyMemoryImage read;
    if (!ReadKeySlots(link, read, [&](int block) {
            if (progress)
                progress(block * 100 / LastKeyBlock);
        }))
        return {UploadResult::ReadBackFailed};
    QList<SlotDifference> differences = CompareSlots(sent, read);
    if (differences.isEmpty())
        return {UploadResult::Written};
    return {UploadResult::ReadBackDiffers, -1, std::move(differences)};
}

UploadRun runOverOpenLink(Link& link, Feedback& feedback, const QList<KeyRecord>& rows,
                          const UploadSteps& steps)
{
    // The model is asked for only over a link that opened, and a device with another model name is
    // left before anything is written.
    if (!link.ReopenLink(0) || !CheckModelName(link, ExpectedModel))
        return {UploadResult::LinkFailed};
    feedback.processEvents(); // the last chance for a cancel to arrive
    if (steps.mayStart && !steps.mayStart())
        return {UploadResult::Cancelled};
    const KeyMemoryImage sent = SlotsOfRows(rows);
    int confirmedSlots = 0;
    const UploadResult written =
        writeAllBlocks(link, feedback, sent, steps.progress, confirmedSlots);
    UploadRun run{written};
    if (written == UploadResult::Written && steps.readBack)
        run = readBack(link, feedback, sent, steps.readBackProgress);
    // Set last, because readBack replaces the whole run. The empty slots behind the table are
    // confirmed too, hence the smaller number: 10 rows with 512 confirmed slots give 10, while 10
    // rows with a failure after 8 slots give 8.
    run.rowsWritten = int(std::min<qsizetype>(rows.size(), confirmedSlots));
    return run;
}

} // namespace

QString BadRowText(int row, const KeyRecord& record)
{
    return QStringLiteral("Tabela sadrži neispravan red %1: %2\rUpis u uređaj nije započet!")
        .arg(row + 1)
        .arg(RowFault(record));
}

KeyChangeCounts UploadChanges(const QList<KeyRecord>& connected, const QList<KeyRecord>& rows)
{
    return CountKeyChanges(DiffKeyTable(connected, rows.mid(0, KeyTableCapacity)));
}

QString ChangeSummaryText(const KeyChangeCounts& changes)
{
    if (changes.none())
        return QStringLiteral("Nema promena u odnosu na uređaj.");
    return QStringLiteral("Novih: %1, obrisanih: %2, izmenjenih: %3")
        .arg(changes.added)
        .arg(changes.deleted)
        .arg(changes.changed);
}

QString ReadBackDiffersText(const QList<SlotDifference>& differences)
{
    // The key that was sent names the slot; for a slot sent empty, the key found in it.
    const SlotDifference& first = differences.constFirst();
    const std::optional<KeyRecord> key =
        IsEmptySlot(first.sent) ? RecordFromSlot(first.read) : RecordFromSlot(first.sent);
    // When the chosen slot does not decode to a key record, the text shown is the raw key text
    // that was sent.
    return QStringLiteral("Provera upisa nije uspela: uređaj ne sadrži ono što je upisano (") +
           QString::number(differences.size()) + QStringLiteral(" slotova).\rPrvi: slot ") +
           QString::number(first.slot) + QStringLiteral(", ") +
           (key ? key->KeyID : first.sent.KeyText) + u'.';
}

int FindBadRow(const QList<KeyRecord>& rows)
{
    // Rows beyond the capacity are not sent, so a fault in the 513th row does not stop the upload.
    const qsizetype written = std::min<qsizetype>(rows.size(), KeyTableCapacity);
    for (qsizetype row = 0; row < written; ++row) {
        if (!RowFault(rows.at(row)).isEmpty())
            return int(row);
    }
    return -1;
}

UploadRun UploadKeyTable(Link& link, Feedback& feedback, const QList<KeyRecord>& rows,
                         const UploadSteps& steps)
{
    if (const int bad = FindBadRow(rows); bad >= 0) {
        feedback.warning(BadRowText(bad, rows.at(bad)));
        return {UploadResult::BadKeyId, bad};
    }
    if (steps.prepare && !steps.prepare())
        return {UploadResult::NotPrepared};
    UploadRun run = runOverOpenLink(link, feedback, rows, steps);
    // runOverOpenLink returns early in several places; closing here covers each of them, a failed
    // reopen included.
    link.CloseLink();
    return run;
}
