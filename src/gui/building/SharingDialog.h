#pragma once

#include <QDialog>

class BackgroundSync;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Deljenje": the office repository's address and the operator's name, the commands that make
// the office's repository from this laptop's files (share init) or join one (share clone), and
// the sharing's state. While sharing is off nothing here needs filling in.
class SharingDialog : public QDialog
{
    Q_OBJECT

public:
    SharingDialog(BackgroundSync& sync, QWidget* parent = nullptr);

    // Shows the state again (read in the worker).
    void refresh();

signals:
    // Sharing was turned on.
    void shared();

private:
    void start(bool join);
    void showState(const QString& text, bool isShared);

    BackgroundSync& sync_;
    QLineEdit* ledtShareRemote;
    QLineEdit* ledtShareOperator;
    QPushButton* btnShareInit;
    QPushButton* btnShareClone;
    QLabel* lblShareState;
    QPlainTextEdit* memShareLog;
    bool busy_ = false;
};
