#include "device/ReaderPoll.h"

#include "device/Commands.h"
#include "device/mpusb.h"

ReaderPoll::Result ReaderPoll::tick(const KeyIdParts& shown)
{
    const Result result = ask(shown);
    link_.CloseLink();
    return result;
}

ReaderPoll::Result ReaderPoll::ask(const KeyIdParts& shown)
{
    // Without a device the poll stays silent, so that it resumes by itself once the device is
    // plugged in again.
    if (!link_.isDevicePresent())
        return Result::NoDevice;
    if (!link_.OpenLinkForPoll())
        return Result::Failed;
    bool present = false;
    QString digits;
    if (!ReadReaderKey(link_, present, digits))
        return Result::Failed;
    if (!present)
        return Result::NoKey;
    const KeyIdParts atReader = KeyIdPartsOfDigits(digits);
    if (masters_.contains(KeyIdText(atReader), Qt::CaseInsensitive))
        return Result::MasterKey;
    if (!keySeenOnce_) {
        keySeenOnce_ = true;
        return Result::FirstSighting;
    }
    if (atReader == shown)
        return Result::SameKey;
    key_ = atReader;
    return Result::NewKey;
}
