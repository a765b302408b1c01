#pragma once

#include <QTest>

// Types the text into the widget key by key, as a keyboard does: letters such as "š", which
// have no key of their own in QtTest, arrive as the text of a key press.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x80)
            QTest::keyClicks(widget, QString(character));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
    }
}
