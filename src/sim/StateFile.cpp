#include "sim/StateFile.h"

#include "common/FileOutput.h"
#include "common/RegularFile.h"
#include "sim/Device.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

#include <chrono>

namespace sim {

namespace {

// The kinds of "armedUploadFault", which the demo's control panel arms as well.
const QString UnplugFault = QStringLiteral("unplug");
const QString WrongAnswerFault = QStringLiteral("wrong-answer");

// The waiter's clock, which a change of the system's time does not move.
qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Texts the device keeps as bytes: the low 8 bits of each character's code.
QByteArray deviceBytes(const QString& text)
{
    // deviceToJson goes the other way with fromLatin1, so a byte such as 0x9E becomes U+009E and
    // comes back as 0x9E.
    QByteArray bytes;
    for (QChar c : text)
        bytes += char(c.unicode() & 0xFF);
    return bytes;
}

QByteArray windows1250(const QString& text)
{
    QStringEncoder encoder("windows-1250");
    return encoder.encode(text);
}

QString fromWindows1250(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1250");
    return decoder.decode(bytes);
}

std::optional<RomCode> romFromJson(const QJsonValue& value)
{
    if (value.isNull())
        return RomCode{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return KeyIdToRom(value.toString());
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool slotFromJson(const QJsonObject& slot, Device& device, QString* error)
{
    // A missing or non-integer index becomes -1 and is refused by the range check. When two slots
    // name the same index, the later one wins.
    const int index = slot.value(QLatin1String("index")).toInt(-1);
    if (index < 0 || index >= SlotCount)
        return fail(error, QStringLiteral("slot index out of range"));
    const auto key = KeyIdToRom(slot.value(QLatin1String("key")).toString());
    if (!key)
        return fail(error, QStringLiteral("slot %1: malformed key").arg(index));
    device.keys[index] = *key;
    OwnerRecord record{};
    if (slot.contains(QLatin1String("ownerRecord"))) {
        // fromHex skips characters that are not hex digits, so the size is tested on the decoded
        // bytes. Where both forms are present, this one takes precedence over owner and group.
        const QByteArray raw =
            QByteArray::fromHex(slot.value(QLatin1String("ownerRecord")).toString().toLatin1());
        if (raw.size() != OwnerRecordSize)
            return fail(error, QStringLiteral("slot %1: ownerRecord needs 64 digits").arg(index));
        std::copy(raw.begin(), raw.end(), record.begin());
    } else {
        // Cut after encoding, so that the limit counts bytes. The record is a length byte, 30
        // bytes of text and the group in byte 31: "Eva" in group 5 gives 3, the three letters, 27
        // zeros and 5.
        const QByteArray owner =
            windows1250(slot.value(QLatin1String("owner")).toString()).left(30);
        record[0] = static_cast<std::uint8_t>(owner.size());
        std::copy(owner.begin(), owner.end(), record.begin() + 1);
        record[31] = static_cast<std::uint8_t>(slot.value(QLatin1String("group")).toInt() & 0xFF);
    }
    device.owners[index] = record;
    return true;
}

QJsonObject slotToJson(const Device& device, int index)
{
    QJsonObject slot;
    slot.insert(QLatin1String("index"), index);
    slot.insert(QLatin1String("key"), KeyIdFromRom(device.keys[index]));
    const OwnerRecord& record = device.owners[index];
    if (record[0] <= 30) {
        const QByteArray owner(reinterpret_cast<const char*>(record.data() + 1), record[0]);
        const QString text = fromWindows1250(owner);
        // Bytes the code page cannot carry there and back would change on the next load, so such a
        // name is written raw.
        if (windows1250(text) == owner) {
            slot.insert(QLatin1String("owner"), text);
            slot.insert(QLatin1String("group"), record[31]);
            // Nonzero bytes behind the text would be lost in the plain form. With a length of 3
            // this looks at bytes 4 to 30; with 30 the range is empty and passes.
            const bool restUnused = std::all_of(record.begin() + 1 + record[0], record.begin() + 31,
                                                [](std::uint8_t b) { return b == 0; });
            if (restUnused)
                return slot;
        }
    }
    // Anything the two plain members cannot say travels raw.
    slot.remove(QLatin1String("owner"));
    slot.remove(QLatin1String("group"));
    const QByteArray raw(reinterpret_cast<const char*>(record.data()), OwnerRecordSize);
    slot.insert(QLatin1String("ownerRecord"), QString::fromLatin1(raw.toHex().toUpper()));
    return slot;
}

} // namespace

bool deviceFromJson(const QJsonObject& json, Device& device, QString* error)
{
    // Starts from the defaults, not from the caller's device: a member missing in the JSON resets
    // that value instead of keeping it.
    Device fresh;
    fresh.plugged = json.value(QLatin1String("plugged")).toBool(true);
    // Tested for presence, since a missing model would otherwise become empty instead of keeping
    // the default name.
    if (json.contains(QLatin1String("model")))
        fresh.model = deviceBytes(json.value(QLatin1String("model")).toString());
    const QJsonObject firmware = json.value(QLatin1String("firmware")).toObject();
    fresh.firmwareMajor = firmware.value(QLatin1String("major")).toInt(1);
    fresh.firmwareMinor = firmware.value(QLatin1String("minor")).toInt(8);
    fresh.capacity = json.value(QLatin1String("capacity")).toInt(512);
    fresh.identification = deviceBytes(json.value(QLatin1String("identification")).toString());
    fresh.password = deviceBytes(json.value(QLatin1String("password")).toString());
    fresh.authorised = json.value(QLatin1String("authorised")).toBool(false);
    const QJsonArray masters = json.value(QLatin1String("masters")).toArray();
    // Entries after the third are ignored, and missing ones stay empty.
    for (int m = 0; m < std::min<int>(3, masters.size()); ++m) {
        const auto rom = romFromJson(masters.at(m));
        if (!rom)
            return fail(error, QStringLiteral("master %1: malformed key").arg(m + 1));
        fresh.masters[m] = *rom;
    }
    const QJsonObject settings = json.value(QLatin1String("settings")).toObject();
    fresh.mode = settings.value(QLatin1String("mode")).toInt(0);
    fresh.lockOnTime = settings.value(QLatin1String("lockOnTime")).toInt(0);
    fresh.protectivePause = settings.value(QLatin1String("protectivePause")).toInt(0);
    const QJsonValue reader = json.value(QLatin1String("readerKey"));
    if (!reader.isNull() && !reader.isUndefined()) {
        const auto rom = KeyIdToRom(reader.toString());
        if (!rom)
            return fail(error, QStringLiteral("readerKey: malformed key"));
        // Set directly and not through holdAtReader, so loading a registered master here does not
        // authorise; the authorised member alone decides that.
        fresh.readerKey = rom;
    }
    if (json.contains(QLatin1String("corruptSlotOnWrite"))) {
        const int slot = json.value(QLatin1String("corruptSlotOnWrite")).toInt(-1);
        if (slot < 0 || slot >= SlotCount)
            return fail(error, QStringLiteral("corruptSlotOnWrite: slot out of range"));
        fresh.corruptSlotOnWrite = slot;
    }
    if (json.contains(QLatin1String("armedUploadFault"))) {
        const QJsonObject fault = json.value(QLatin1String("armedUploadFault")).toObject();
        const QString kind = fault.value(QLatin1String("kind")).toString();
        const int frame = fault.value(QLatin1String("frame")).toInt(0);
        if ((kind != UnplugFault && kind != WrongAnswerFault) || frame < 1)
            return fail(error, QStringLiteral("armedUploadFault: kind \"unplug\" or "
                                              "\"wrong-answer\" and a frame from 1 expected"));
        fresh.armedUploadFault =
            Device::UploadFault{kind == UnplugFault ? Device::UploadFault::Kind::Unplug
                                                    : Device::UploadFault::Kind::WrongAnswer,
                                frame};
    }
    for (const QJsonValue& slot : json.value(QLatin1String("slots")).toArray()) {
        if (!slotFromJson(slot.toObject(), fresh, error))
            return false;
    }
    // Also resets what the JSON does not carry: authorisedState, the power cycle count, the upload
    // frame count and the parked upload halves.
    device = fresh;
    return true;
}

QJsonObject deviceToJson(const Device& device)
{
    QJsonObject json;
    json.insert(QLatin1String("plugged"), device.plugged);
    json.insert(QLatin1String("model"), QString::fromLatin1(device.model));
    json.insert(QLatin1String("firmware"),
                QJsonObject{{QLatin1String("major"), device.firmwareMajor},
                            {QLatin1String("minor"), device.firmwareMinor}});
    json.insert(QLatin1String("capacity"), device.capacity);
    json.insert(QLatin1String("identification"), QString::fromLatin1(device.identification));
    json.insert(QLatin1String("password"), QString::fromLatin1(device.password));
    json.insert(QLatin1String("authorised"), device.authorised);
    // Unused masters are written as null to hold their place: a key registered only as the second
    // gives null, key, null.
    QJsonArray masters;
    for (const RomCode& m : device.masters)
        masters.append(Device::isEmptyRom(m) ? QJsonValue() : QJsonValue(KeyIdFromRom(m)));
    json.insert(QLatin1String("masters"), masters);
    json.insert(QLatin1String("settings"),
                QJsonObject{{QLatin1String("mode"), device.mode},
                            {QLatin1String("lockOnTime"), device.lockOnTime},
                            {QLatin1String("protectivePause"), device.protectivePause}});
    json.insert(QLatin1String("readerKey"),
                device.readerKey ? QJsonValue(KeyIdFromRom(*device.readerKey)) : QJsonValue());
    if (device.corruptSlotOnWrite)
        json.insert(QLatin1String("corruptSlotOnWrite"), *device.corruptSlotOnWrite);
    if (const auto& fault = device.armedUploadFault)
        json.insert(
            QLatin1String("armedUploadFault"),
            QJsonObject{{QLatin1String("kind"), fault->kind == Device::UploadFault::Kind::Unplug
                                                    ? UnplugFault
                                                    : WrongAnswerFault},
                        {QLatin1String("frame"), fault->frame}});
    QJsonArray slotList;
    for (int i = 0; i < SlotCount; ++i) {
        // A slot whose key is empty but whose owner record is not is written too; one left out
        // loads as the constructor's default.
        const bool occupied =
            !Device::isEmptyRom(device.keys[i]) || device.owners[i] != OwnerRecord{};
        if (occupied)
            slotList.append(slotToJson(device, i));
    }
    json.insert(QLatin1String("slots"), slotList);
    return json;
}

bool loadDeviceState(const QString& path, Device& device, QString* error)
{
    QByteArray bytes;
    if (!ReadRegularFile(path, MaxStateFileSize, bytes, error))
        return false;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    // A parse error gives a null document, and a valid array is not an object either; the error
    // code tells the two apart for the message.
    if (!doc.isObject())
        return fail(error, parseError.error != QJsonParseError::NoError
                               ? parseError.errorString()
                               : QStringLiteral("not a JSON object"));
    return deviceFromJson(doc.object(), device, error);
}

bool saveDeviceState(const QString& path, const Device& device, QString* error)
{
    return WriteOutputFile(
        path, QJsonDocument(deviceToJson(device)).toJson(QJsonDocument::Indented), error);
}

StateFileLock::StateFileLock(const QString& statePath, Clock clock)
    : path_(statePath + QStringLiteral(".lock")),
      clock_(clock ? std::move(clock) : Clock(steadyMilliseconds))
{
}

bool StateFileLock::acquire(QString* error)
{
    if (fd_ >= 0)
        return true;
    const qint64 start = clock_();
    for (;;) {
        switch (tryLock(error)) {
        case Attempt::Taken:
            return true;
        case Attempt::Failed:
            return false;
        case Attempt::Replaced:
            continue;
        case Attempt::Held:
            break;
        }
        const qint64 waited = clock_() - start;
        if (waited >= WaitMs)
            return false;
        const int pause = RetryMs + int(QRandomGenerator::global()->bounded(RetryMs / 2 + 1));
        QThread::msleep(std::min<qint64>(pause, std::max<qint64>(WaitMs - waited, 1)));
    }
}

} // namespace sim
