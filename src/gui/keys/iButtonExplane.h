#pragma once

#include <QDialog>

class QLabel;

// The picture that shows how a key identifier is read off an iButton key: where the check
// byte, serial number and family code are engraved, with an example. Created once at program
// start and shown modally from the key owner dialog.
class TfrmiButtonExplane : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 225;
    static constexpr int ClientHeight = 297;
    inline static const QString ExampleKeyId = QStringLiteral("F6-000000598E15-01");

    explicit TfrmiButtonExplane(QWidget* parent = nullptr);

    // Shows the picture modally, centred on `owner`, until "Zatvori" or the close box.
    void showCentredOn(QWidget* owner);

protected:
    // The picture is drawn when the window is first shown: most runs never show it.
    void showEvent(QShowEvent* event) override;

private:
    QLabel* imgiButton_;
};
