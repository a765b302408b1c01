#include "gui/main/about.h"

#include "gui/common/Pictures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int IconSize = 64;

QLabel* boldLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));

    programIcon_ = new QLabel(this);
    programIcon_->setObjectName(QStringLiteral("ProgramIcon"));
    programIcon_->setFixedSize(IconSize, IconSize);

    auto* texts = new QGridLayout;
    texts->setHorizontalSpacing(12);
    texts->addWidget(new QLabel(QStringLiteral("Product Name:"), this), 0, 0);
    texts->addWidget(boldLabel(ProductTitle, QStringLiteral("ProductName"), this), 0, 1);
    texts->addWidget(new QLabel(QStringLiteral("Version:"), this), 1, 0);
    texts->addWidget(boldLabel(VersionText, QStringLiteral("Version"), this), 1, 1);

    auto* panel = new QHBoxLayout;
    panel->setSpacing(16);
    panel->addWidget(programIcon_, 0, Qt::AlignTop);
    panel->addLayout(texts);

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(16);
    layout->addLayout(panel);
    layout->addWidget(okButton, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    if (programIcon_->pixmap().isNull())
        programIcon_->setPixmap(ProgramIcon().pixmap(IconSize, IconSize));
    QDialog::showEvent(event);
}
