#pragma once

#include <QProxyStyle>

#include <functional>

// An icon that stands for the one `lookUp` makes, made at the first question about it (a
// picture drawn or measured, its sizes, whether it is null).
QIcon DeferredIcon(std::function<QIcon()> lookUp);

// The application style with one difference: the style's standard pictures are looked up only
// when they are first drawn or measured, not when a widget asks for them. The lookup searches
// the desktop's icon theme and reads picture files through every image plugin, which costs
// start-up time for pictures that hidden dialogs and the tool bar's overflow button may never
// show. The pictures themselves are exactly those of the style underneath.
class DeferredIconStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Without a base, the style the application would otherwise use (its -style option or
    // the desktop's); the style takes ownership of `base`.
    explicit DeferredIconStyle(QStyle* base = nullptr) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
