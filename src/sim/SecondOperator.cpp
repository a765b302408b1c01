#include "sim/SecondOperator.h"

#include "building/BuildingRegisterModel.h"
#include "building/Sharing.h"
#include "common/GitProcess.h"
#include "keys/iButton.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <functional>

namespace sim {

namespace {

const QString RegisterName = QStringLiteral("Bulevar 12.csv");
const QString NewResident = QStringLiteral("Novi stanar %1");
constexpr std::uint64_t FirstNewSerial = 0x0000012A3600;
constexpr int NewApartment = 50;

// Takes the office's news, edits the register, saves it (a commit) and sends it.
QString editAndSend(const QString& folder, const QString& path,
                    const std::function<QString(BuildingRegisterModel&)>& edit)
{
    SharedFolder shared(folder);
    if (const ShareResult before = shared.sync(); !before.error.isEmpty())
        return before.error;
    BuildingRegisterModel model;
    if (const QString refusal = model.open(path); !refusal.isEmpty())
        return refusal;
    const QString done = edit(model);
    if (!model.isModified())
        return done;
    QString reason;
    if (!model.save(&reason))
        return reason;
    const ShareResult sent = shared.sync();
    return sent.error.isEmpty() ? done : sent.error;
}

} // namespace

SecondOperator::SecondOperator(const QString& dataFolder)
    : dataFolder_(QFileInfo(dataFolder).absoluteFilePath()),
      office_(QFileInfo(dataFolder_).absolutePath() + u'/' + OfficeName),
      folder_(QFileInfo(dataFolder_).absolutePath() + u'/' + FolderName)
{
}

QString SecondOperator::registerPath() const
{
    return folder_ + u'/' + RegistersFolderName + u'/' + RegisterName;
}

QString SecondOperator::setUpOffice() const
{
    if (QFileInfo::exists(office_))
        return {};
    const GitResult bare = RunGit(QFileInfo(office_).absolutePath(),
                                  {"init", "--quiet", "--bare", "--initial-branch=main", office_});
    if (!bare.ok())
        return bare.reason();
    const QString url = QStringLiteral("file://") + office_;
    SharedFolder here(dataFolder_);
    const ShareResult shared = here.isShared() ? here.sync() : here.init(url, LocalOperatorName);
    if (!shared.error.isEmpty())
        return shared.error;
    return SharedFolder(folder_).clone(url, OperatorName).error;
}

QString SecondOperator::changeRegister() const
{
    return editAndSend(folder_, registerPath(), [](BuildingRegisterModel& model) {
        const BuildingRegister& reg = model.reg();
        const int entranceB =
            int(std::find_if(reg.entrances.begin(), reg.entrances.end(),
                             [](const QString& name) { return name.startsWith(u"Ulaz B"); }) -
                reg.entrances.begin());
        int added = 0;
        for (const RegisterKey& key : reg.keys)
            added += key.owner.startsWith(NewResident.arg(QString())) ? 1 : 0;
        RegisterKey resident;
        resident.keyId = KeyIdFromRom(RomWithCheckByte(0x01, FirstNewSerial + added));
        resident.owner = NewResident.arg(added + 1);
        resident.apartment = NewApartment + added;
        resident.states = QList<EntranceState>(reg.entrances.size(), EntranceState::NotStored);
        if (entranceB < reg.entrances.size())
            resident.states[entranceB] = EntranceState::Active;
        if (const QString refusal = model.addKey(resident); !refusal.isEmpty())
            return refusal;
        QString done =
            QStringLiteral("Marko: %1 (%2) na ulazu B").arg(resident.owner, resident.keyId);
        // The first resident's key still active somewhere is lost.
        for (int row = 0; row < model.reg().keys.size(); ++row) {
            const RegisterKey key = model.reg().keys[row]; // the report replaces the register
            if (key.owner.startsWith(NewResident.arg(QString())) ||
                !key.states.contains(EntranceState::Active))
                continue;
            if (model.reportLost(row, QDate::currentDate()).isEmpty())
                done += QStringLiteral("; izgubljen ključ %1 (%2)").arg(key.keyId, key.owner);
            break;
        }
        return done;
    });
}

QString SecondOperator::renameOwner(const QString& keyId) const
{
    return editAndSend(folder_, registerPath(), [keyId](BuildingRegisterModel& model) {
        for (int row = 0; row < model.reg().keys.size(); ++row) {
            const RegisterKey key = model.reg().keys[row];
            if (key.keyId != keyId)
                continue;
            const QString owner = key.owner.section(QStringLiteral(" ("), 0, 0) +
                                  QStringLiteral(" (") + OperatorName + u')';
            const QString refusal = model.editKey(row, owner, key.apartment, key.note, key.states);
            return refusal.isEmpty() ? QStringLiteral("Marko: vlasnik %1 je „%2“").arg(keyId, owner)
                                     : refusal;
        }
        return QStringLiteral("Ključ %1 nije u registru drugog operatera.").arg(keyId);
    });
}

} // namespace sim
