#pragma once

#include <QString>

namespace sim {

// The demo's office: a bare repository beside the program's data folder, and a second clone of
// it beside that, the laptop of another operator whose changes reach this one by its sync.
class SecondOperator
{
public:
    inline static const QString OfficeName = QStringLiteral("ZELVO-40DX Demo Kancelarija.git");
    inline static const QString FolderName = QStringLiteral("ZELVO-40DX Demo Drugi operater");
    inline static const QString OperatorName = QStringLiteral("Marko");
    inline static const QString LocalOperatorName = QStringLiteral("Ana");

    // `dataFolder` is this laptop's; the office and the other laptop stand beside it.
    explicit SecondOperator(const QString& dataFolder);

    QString officePath() const { return office_; }
    QString folder() const { return folder_; }

    // Makes the office from this laptop's files and the other laptop's clone of it, where the
    // office is missing. Returns why it could not, or an empty text.
    QString setUpOffice() const;

    // The other operator adds a resident on Ulaz B and reports a resident's key lost, then sends
    // it to the office. Returns what was done, or why not.
    QString changeRegister() const;
    // The other operator renames the key's owner ("… (Marko)") and sends it to the office.
    // Returns what was done, or why not.
    QString renameOwner(const QString& keyId) const;

private:
    QString registerPath() const;

    QString dataFolder_;
    QString office_;
    QString folder_;
};

} // namespace sim
