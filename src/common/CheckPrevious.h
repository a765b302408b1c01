#pragma once

#include "common/InstancePlatform.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class Feedback;

// The single-instance guard: one copy of the program runs per executable path; a later start
// from the same path brings the running copy forward and ends.
//
// The named 8-byte block lives in the user's runtime folder ($XDG_RUNTIME_DIR, else the
// temporary folder) under PlatformName (SharedInstanceBlock). A start that holds it alone is
// the only holder, so the block did not exist and is made afresh. Each read or write of it is
// one step, which makes "create, or learn that it existed" and the count updates atomic between
// processes. The last holder takes the block away when it leaves.
//
// The application window of an instance is its activation channel, named after the block and
// the instance's window identifier (the process id). A refused start sends one request to the
// channel of the window stored in the block; the running instance emits activationRequested
// and the attached main window comes forward.
class CheckPrevious : public QObject
{
    Q_OBJECT

public:
    using InstanceBlock = ::InstanceBlock;

    // The program start lets one instance run per executable path.
    static constexpr int AllowedInstances = 1;

    // An empty path means this program's executable; an empty folder means the runtime folder.
    explicit CheckPrevious(QString executablePath = {}, QString folder = {},
                           QObject* parent = nullptr);
    // Runs the exit step if it has not run yet.
    ~CheckPrevious() override;

    // The block's name: the executable's full path with every backslash removed.
    static QString BlockName(const QString& executablePath);
    // A file name that stands for the block name: a fixed prefix and a hash of the whole name,
    // so that names differing in any character, letter case included, give different files.
    static QString PlatformName(const QString& blockName);
    static QString RuntimeFolder();

    // This process's application window, as stored in the block.
    std::uint32_t applicationWindow() const;

    // True: the allowed number of instances already runs, the one registered last was asked
    // to come forward (unless the block could not be read), and this process must end.
    // False: this process is registered and may run. Call once. Throws std::system_error
    // with the system's code when the block cannot be created.
    bool CheckPreviousInstance(std::uint32_t window, int allowed);

    // The program start's guard step, run before any window exists: CheckPreviousInstance
    // for this process's application window and AllowedInstances. No value: this start may go
    // on. Otherwise it must end now with the exit code given: 0 after one beep when another
    // copy runs (that copy was asked to come forward), 1 after an error box with the system's
    // code and text when the block cannot be created.
    std::optional<int> guardStart(Feedback& feedback);

    // Gives this instance's place in the count back (when it was counted) and releases the
    // block. Runs once; later calls do nothing.
    void ExitStep();

    bool InstanceCounted() const { return instanceCounted_; }
    // The block as it stands now; no value when this process does not hold it or it cannot
    // be read.
    std::optional<InstanceBlock> block() const;
    QString blockFilePath() const { return block_.path(); }

signals:
    // Another start of the program asked this instance to come forward.
    void activationRequested();

private:
    bool registerIn(InstanceBlock block, std::uint32_t window);
    QString activationAddress(std::uint32_t window) const;

    QString executablePath_;
    SharedInstanceBlock block_;
    bool instanceCounted_ = false;
    ActivationChannel* activation_;
};
