#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Makes a field a password field that shows each character as the prompts' mask character.
void MaskPasswordField(QLineEdit& field);

// What both password prompts show: the masked password field, "Potvrdi" and "Odustani", and the
// note that a master key held at the reader authorises as well.
class PasswordPromptForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxPasswordLength = 31;
    static constexpr char16_t MaskCharacter = u'#';

    QString password() const;

protected:
    PasswordPromptForm(const QString& caption, QWidget* parent, Qt::WindowFlags flags);

    QLineEdit* medtPassword;
    QPushButton* bbtnPasswordOK;
    QPushButton* btnAbort;
};
