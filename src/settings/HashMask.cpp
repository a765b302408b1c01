#include "settings/HashMask.h"

#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>

namespace {

class HashMaskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One style for every masked field. A widget does not own its style, so the style lives as
// long as the application, after every field that uses it.
QStyle* hashMaskStyle()
{
    static QStyle* const style = [] {
        auto* s = new HashMaskStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}

} // namespace

void MaskWithHash(QLineEdit& field)
{
    field.setStyle(hashMaskStyle());
    field.setEchoMode(QLineEdit::Password);
}
