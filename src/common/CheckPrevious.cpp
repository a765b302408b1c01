/*
 * Decides at start whether this process may run, and keeps the count of running instances in the
 * shared block. guardStart turns the answer of CheckPreviousInstance into an exit code or leave to
 * go on. ExitStep, which the destructor also runs, gives the place back. The count changes only
 * inside a step, and instanceCounted_ records whether this object owes one back.
 */
#include "common/CheckPrevious.h"

#include "common/Feedback.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <system_error>

namespace {

constexpr const char* NamePrefix = "zelvo40dx-instance-";
constexpr int HashDigits = 32;

// Ends the step on every way out of CheckPreviousInstance, exceptions from holdAlone included; a
// step left open would keep other starts waiting.
struct StepEnd
{
    SharedInstanceBlock& block;
    ~StepEnd() { block.endStep(); }
};

} // namespace

// Members are initialised in declaration order, so executablePath_ must stay declared before
// block_, whose file name is derived from it.
CheckPrevious::CheckPrevious(QString executablePath, QString folder, QObject* parent)
    : QObject(parent),
      executablePath_(executablePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                               : std::move(executablePath)),
      block_((folder.isEmpty() ? RuntimeFolder() : folder) + QLatin1Char('/') +
             PlatformName(BlockName(executablePath_))),
      activation_(new ActivationChannel(this))
{
    connect(activation_, &ActivationChannel::requested, this, &CheckPrevious::activationRequested);
}

CheckPrevious::~CheckPrevious()
{
    ExitStep();
}

QString CheckPrevious::BlockName(const QString& executablePath)
{
    QString name = executablePath;
    return name.remove(QLatin1Char('\\'));
}

QString CheckPrevious::PlatformName(const QString& blockName)
{
    const QByteArray hash =
        QCryptographicHash::hash(blockName.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QLatin1String(NamePrefix) + QString::fromLatin1(hash.left(HashDigits));
}

QString CheckPrevious::RuntimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

std::uint32_t CheckPrevious::applicationWindow() const
{
    return static_cast<std::uint32_t>(QCoreApplication::applicationPid());
}

QString CheckPrevious::activationAddress(std::uint32_t window) const
{
    // Window 4242 gives the block's path plus ".00001092". Listener and requester both build the
    // address here, so they meet at the same socket.
    return block_.path() + QLatin1Char('.') +
           QStringLiteral("%1").arg(window, 8, 16, QLatin1Char('0'));
}

bool CheckPrevious::CheckPreviousInstance(std::uint32_t window, int allowed)
{
    block_.openForStep();
    const StepEnd stepEnd{block_};

    if (block_.holdAlone()) {
        // No other process holds the block: it did not exist, and whatever an earlier holder
        // left in it is stale.
        if (!registerIn(InstanceBlock{}, window))
            throw std::system_error(errno, std::generic_category(),
                                    QStringLiteral("Cannot create the instance block %1")
                                        .arg(block_.path())
                                        .toStdString());
        // Turns the exclusive hold into a shared one. Otherwise a later start could not share the
        // block, and would be refused before it could read whom to call forward.
        block_.shareHold();
        return false;
    }
    // The block exists. Nobody holds it alone outside a step, so this cannot conflict.
    if (!block_.shareHold())
        return true;
    const std::optional<InstanceBlock> current = block_.read();
    if (!current)
        return true;
    // With one allowed, a stored count of 0 lets this start register and 1 refuses it. A failed
    // write also refuses it, since it would run uncounted.
    if (current->count < allowed)
        return !registerIn(*current, window);
    ActivationChannel::request(activationAddress(current->window));
    return true;
}

bool CheckPrevious::registerIn(InstanceBlock block, std::uint32_t window)
{
    block.window = window;
    block.count += 1;
    if (!block_.write(block))
        return false;
    // Set only after the write succeeded, so that ExitStep never takes off a place that was not
    // added.
    instanceCounted_ = true;
    activation_->listen(activationAddress(window));
    return true;
}

std::optional<int> CheckPrevious::guardStart(Feedback& feedback)
{
    try {
        if (!CheckPreviousInstance(applicationWindow(), AllowedInstances))
            return std::nullopt;
        feedback.beep();
        return 0;
    } catch (const std::system_error& error) {
        feedback.error(QStringLiteral("Sistemska greška. Kod: %1.\r%2")
                           .arg(error.code().value())
                           .arg(QString::fromLocal8Bit(error.what())));
        return 1;
    }
}

void CheckPrevious::ExitStep()
{
    activation_->stop();
    // After an earlier exit the block is closed, so the count is not lowered twice. A refused
    // start gets here too, but only releases its hold.
    if (block_.isOpen() && block_.beginStep()) {
        if (instanceCounted_) {
            if (std::optional<InstanceBlock> current = block_.read()) {
                current->count -= 1;
                block_.write(*current);
            }
        }
        // Only the last holder can hold the block alone; it takes the block along.
        if (block_.holdAlone())
            block_.remove();
        block_.endStep();
    }
    // Closing the descriptor drops the shared hold, so a later start can find itself alone.
    block_.close();
    instanceCounted_ = false;
}

std::optional<CheckPrevious::InstanceBlock> CheckPrevious::block() const
{
    if (!block_.isOpen())
        return std::nullopt;
    return block_.read();
}
