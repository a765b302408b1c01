#pragma once

#include "keys/KeyEntry.h"

class Link;

// One tick of the key owner dialog's reader poll: asks the device which key is held at its
// reader and decides whether that key goes into the identifier fields. The first sighting of a
// key after the dialog opened is never taken over, so a key left lying on the reader is not
// entered by mistake.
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
        NewKey,        // key() should go into the fields
    };

    explicit ReaderPoll(Link& link) : link_(link) {}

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
    KeyIdParts key_;
    bool keySeenOnce_ = false;
};
