#include "gui/printing/KeyRegisterPreview.h"

#include "common/Feedback.h"
#include "keys/KeyRegister.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>

void ShowKeyRegisterPreview(QWidget* parent, Feedback& feedback, const KeyRegister& keyRegister)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(keyRegister.title());
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("dlgPrintKeyList"));
    preview.setWindowTitle(QStringLiteral("Štampaj listu ključeva"));
    // As large as the main window, so that a page can be read without zooming first.
    if (parent)
        preview.resize(parent->window()->size());
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&keyRegister, &feedback](QPrinter* target) {
                         QString reason;
                         if (!keyRegister.print(*target, &reason))
                             feedback.error(QStringLiteral("Nemoguće je pripremiti registar "
                                                           "ključeva za štampu!\r") +
                                            reason);
                     });
    preview.exec();
}
