#pragma once

#include <QDialog>
#include <QPointer>

class Feedback;
class Link;
class QHBoxLayout;
class QPushButton;

// A dialog that works with the device. It is created afresh for each use and shown modeless as
// a window of its own, centred on the main window, which it disables while it is open. However
// it is closed, it closes the link, enables the main window again and deletes itself.
class DeviceDialog : public QDialog
{
    Q_OBJECT

public:
    enum class CloseBox
    {
        Shown,
        Hidden
    };

    void done(int result) override;

    // Brings the device dialog that is open, if one is, in front of the main window that it
    // keeps disabled, and gives it the input.
    static void raiseOpenDialog();

protected:
    DeviceDialog(Link& link, Feedback& feedback, QWidget* mainWindow, const QString& caption,
                 CloseBox closeBox = CloseBox::Shown);

    void showEvent(QShowEvent* event) override;

    // The row at the dialog's foot: a stretch, the default button (which Enter presses) and
    // "Odustani" (which Esc presses, as it rejects the dialog unless connected otherwise).
    struct ButtonRow
    {
        QHBoxLayout* layout;
        QPushButton* accept;
        QPushButton* cancel;
    };
    ButtonRow addButtonRow(const QString& acceptCaption, const QString& acceptName,
                           const QString& cancelName);

    Link& link() const { return link_; }
    Feedback& feedback() const { return feedback_; }

private:
    void fixSize();
    void centreOnMainWindow();

    Link& link_;
    Feedback& feedback_;
    QPointer<QWidget> mainWindow_;
    bool placed_ = false;
};
