#pragma once

#include "keys/KeyEntry.h"

#include <QStringList>

class Link;

// One tick of the key owner dialog's reader poll: asks the device which key is held at its
// reader and decides whether that key goes into the identifier fields. The first sighting of a
// key after the dialog opened is never taken over, so a key left lying on the reader is not
// entered by mistake. A master key of the device is never taken over: it is held at the reader
// to authorise the connect and may still lie there.
class ReaderPoll
{
public:
    enum class Result
    {
        NoDevice,      // nothing attached; asked nothing and showed nothing
        Failed,        // the link or the exchange failed and showed its message
        NoKey,         // no key at the reader
        FirstSighting, // a key is there for the first time; ignored
        SameKey,       // the fields already show the key at the reader
        MasterKey,     // one of the device's master keys; ignored, and not counted as a sighting
        NewKey,        // key() should go into the fields
    };

    explicit ReaderPoll(Link& link) : link_(link) {}

    // The identifiers of the device's master keys, in any letter case.
    void setMasterKeys(const QStringList& masters) { masters_ = masters; }

    // Asks the reader once and closes the link again. `shown` is what the identifier fields
    // hold now.
    Result tick(const KeyIdParts& shown);

    // The key at the reader when tick() answered NewKey.
    const KeyIdParts& key() const { return key_; }
    // Set by the first tick that finds a key; never cleared.
    bool KeySeenOnce() const { return keySeenOnce_; }

private:
    Result ask(const KeyIdParts& shown);

    Link& link_;
    QStringList masters_;
    KeyIdParts key_;
    bool keySeenOnce_ = false;
};
