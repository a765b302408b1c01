#include "app/KeyRegisterPreview.h"

#include "keys/KeyRegister.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

void ShowKeyRegisterPreview(QWidget* parent, const KeyRegister& keyRegister)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(keyRegister.document().metaInformation(QTextDocument::DocumentTitle));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("dlgPrintKeyList"));
    preview.setWindowTitle(QStringLiteral("Štampaj listu ključeva"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&keyRegister](QPrinter* target) { keyRegister.print(*target); });
    preview.exec();
}
