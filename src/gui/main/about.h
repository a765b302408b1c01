#pragma once

#include <QDialog>

class QLabel;

// The About box: the program's icon, product name and version. Created once at program start,
// shown modally by "O programu...".
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    static inline const QString ProductTitle = QStringLiteral("ZELVO-40DX DEVICE MENAGEMENT");
    static inline const QString VersionText = QStringLiteral("1.08.2");

protected:
    // The icon is drawn when the box is first shown: most runs never show it.
    void showEvent(QShowEvent* event) override;

private:
    QLabel* programIcon_;
};
