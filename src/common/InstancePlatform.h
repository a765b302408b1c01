#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QSocketNotifier;

// What the single-instance guard needs of the system, apart from its logic in CheckPrevious:
// the block that every start of one executable shares, and a channel through which a start asks
// the running instance to come forward. CheckPrevious_unix.cpp realises them with a file under
// open-file-description locks and a datagram socket; another system adds a file of its own.

// The block's contents: window then count, each 32 bits, little endian.
struct InstanceBlock
{
    std::uint32_t window = 0;
    std::int32_t count = 0;

    friend bool operator==(const InstanceBlock&, const InstanceBlock&) = default;
};

// The shared block at a path. Every process that has it open holds it; at most one at a time
// runs a step (reads or writes it). Failures that leave the guard unusable throw
// std::system_error with the system's code.
class SharedInstanceBlock
{
public:
    explicit SharedInstanceBlock(QString path) : path_(std::move(path)) {}
    ~SharedInstanceBlock() { close(); }
    SharedInstanceBlock(const SharedInstanceBlock&) = delete;
    SharedInstanceBlock& operator=(const SharedInstanceBlock&) = delete;

    const QString& path() const { return path_; }
    bool isOpen() const { return handle_ != -1; }

    // Opens the block, creating it when missing, and begins a step.
    void openForStep();
    // Begins a step on the open block; false when that cannot be done.
    bool beginStep();
    void endStep();

    // Holds the block alone: true when no other process holds it. Kept until shareHold().
    bool holdAlone();
    // Holds the block beside others; false when that cannot be done.
    bool shareHold();

    std::optional<InstanceBlock> read() const;
    bool write(const InstanceBlock& block);
    // Takes the block away; the last holder does so as it leaves.
    void remove();
    void close();

private:
    QString path_;
    int handle_ = -1;
};

// Where a running instance hears that another start asked it to come forward.
class ActivationChannel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ActivationChannel() override { stop(); }

    // Starts listening at the address; false (after a warning) when it cannot.
    bool listen(const QString& address);
    void stop();
    // Asks whoever listens at the address to come forward, without waiting for it.
    static void request(const QString& address);

signals:
    void requested();

private:
    void readRequests();

    int handle_ = -1;
    QString address_;
    QSocketNotifier* notifier_ = nullptr;
};
