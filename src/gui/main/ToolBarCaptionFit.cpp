#include "gui/main/ToolBarCaptionFit.h"

#include <QAction>
#include <QFontInfo>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <optional>

namespace {

// The style draws a button's caption under its picture and a gap below it, inside the button's
// frame.
constexpr int PictureGap = 4;

int toolButtonFrame(const QToolBar& toolBar)
{
    return toolBar.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &toolBar);
}

int widestLine(const QString& text, const QFontMetrics& metrics)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The caption on two lines, broken at the blank that makes the wider line the narrowest.
QString twoLineCaption(const QString& caption, const QFontMetrics& metrics)
{
    QString best = caption;
    for (qsizetype blank = caption.indexOf(QLatin1Char(' ')); blank >= 0;
         blank = caption.indexOf(QLatin1Char(' '), blank + 1)) {
        QString broken = caption;
        broken[blank] = QLatin1Char('\n');
        if (widestLine(broken, metrics) < widestLine(best, metrics))
            best = broken;
    }
    return best;
}

// The tool bar's captions as they fit at `font` in the buttons' width, each on one line or,
// when `twoLines`, those too wide for one on two; none when one of them fits neither way.
std::optional<QStringList> fittingCaptions(const QStringList& captions, const QFont& font,
                                           int width, bool twoLines)
{
    const QFontMetrics metrics(font);
    QStringList fitting;
    for (const QString& caption : captions) {
        QString shown = caption;
        if (twoLines && metrics.horizontalAdvance(caption) > width)
            shown = twoLineCaption(caption, metrics);
        if (widestLine(shown, metrics) > width)
            return std::nullopt;
        fitting << shown;
    }
    return fitting;
}

} // namespace

void FitToolBarCaptions(QToolBar& toolBar, int buttonWidth)
{
    constexpr qreal SmallestShare = 2.0 / 3.0;
    constexpr qreal SmallestPointSize = 6.0;
    QList<QAction*> actions;
    QStringList captions;
    for (QAction* action : toolBar.actions()) {
        if (!action->isSeparator()) {
            actions << action;
            captions << action->iconText().replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
    }
    const int frame = toolButtonFrame(toolBar);
    const int width = buttonWidth - 2 * frame;
    const qreal desktopSize = QFontInfo(toolBar.parentWidget()->font()).pointSizeF();
    const qreal smallestOnOneLine = qMax(SmallestPointSize, desktopSize * SmallestShare);
    const int oneLineHeight = ToolButtonSize.height() - 2 * frame - ToolIconSize - PictureGap;
    QFont font = toolBar.parentWidget()->font();
    std::optional<QStringList> fitting;
    for (const bool twoLines : {false, true}) {
        const qreal smallest = twoLines ? SmallestPointSize : smallestOnOneLine;
        for (qreal size = desktopSize; !fitting && size >= smallest; size -= 0.5) {
            font.setPointSizeF(size);
            if (twoLines || QFontMetrics(font).height() <= oneLineHeight)
                fitting = fittingCaptions(captions, font, width, twoLines);
        }
        if (fitting)
            break;
    }
    if (!fitting)
        return; // no font makes them fit; the style elides them
    toolBar.setFont(font);
    int lines = 1;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        lines = qMax(lines, int(fitting->at(i).count(QLatin1Char('\n'))) + 1);
        actions[i]->setIconText(fitting->at(i));
        // A screen reader reads the caption as one line.
        toolBar.widgetForAction(actions[i])->setAccessibleName(captions[i]);
    }
    const int height = 2 * frame + ToolIconSize + PictureGap + lines * QFontMetrics(font).height();
    const QSize size(buttonWidth, qMax(ToolButtonSize.height(), height));
    for (QAction* action : actions)
        toolBar.widgetForAction(action)->setFixedSize(size);
}

void FitToolBarToWidth(QToolBar& toolBar, int width)
{
    const int excess = toolBar.sizeHint().width() - width;
    if (excess <= 0)
        return;
    const QList<QAction*> actions = toolBar.actions();
    const auto buttons = int(std::count_if(actions.begin(), actions.end(),
                                           [](const QAction* a) { return !a->isSeparator(); }));
    FitToolBarCaptions(toolBar, ToolButtonSize.width() - (excess + buttons - 1) / buttons);
}
