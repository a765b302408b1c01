#include "gui/common/DeferredIconStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

#include <memory>
#include <optional>

namespace {

// An icon that stands for another one, made by `lookUp` at the first question about it.
class DeferredIconEngine : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::function<QIcon()> lookUp) : lookUp_(std::move(lookUp)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    // Sizes here are in device pixels, as the icon asks its engine, so the pictures are asked
    // for at one device pixel to the pixel.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return icon().pixmap(size / scale, scale, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }

    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }

    QIconEngine* clone() const override
    {
        auto* copy = new DeferredIconEngine(lookUp_);
        copy->icon_ = icon_;
        return copy;
    }

private:
    const QIcon& icon()
    {
        if (!icon_)
            icon_ = lookUp_();
        return *icon_;
    }

    std::function<QIcon()> lookUp_;
    std::optional<QIcon> icon_;
};

// A copy of the option for the lookup later, of the whole option: the plain kind, which
// tool bars ask with, and the frame kind, which line edits ask with for their clear button.
// No value for other kinds.
std::optional<std::shared_ptr<const QStyleOption>> keptOption(const QStyleOption* option)
{
    if (!option)
        return std::shared_ptr<const QStyleOption>();
    if (option->type == QStyleOption::SO_Default)
        return std::make_shared<const QStyleOption>(*option);
    if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option))
        return std::make_shared<const QStyleOptionFrame>(*frame);
    return std::nullopt;
}

} // namespace

QIcon DeferredIcon(std::function<QIcon()> lookUp)
{
    return QIcon(new DeferredIconEngine(std::move(lookUp)));
}

QIcon DeferredIconStyle::standardIcon(StandardPixmap picture, const QStyleOption* option,
                                      const QWidget* widget) const
{
    // An option lives only as long as this call: a picture asked for with one that cannot be
    // kept is looked up now.
    const auto kept = keptOption(option);
    if (!kept)
        return QProxyStyle::standardIcon(picture, option, widget);
    // The icon may outlive the style and the widget; QPointer watches both (it takes no
    // pointer to const, hence the casts: neither is changed).
    return DeferredIcon([style = QPointer(const_cast<DeferredIconStyle*>(this)), picture,
                         option = *kept, widget = QPointer(const_cast<QWidget*>(widget))] {
        if (!style)
            return QIcon();
        return style->QProxyStyle::standardIcon(picture, option.get(), widget);
    });
}
