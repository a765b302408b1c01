#include "gui/main/Printing.h"

#include "common/Feedback.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace {

using PreviewEntry = void (*)(QWidget*, Feedback&, const KeyRegister&);

// Where the printing library stands: the installed folder beside the programs' one, the
// programs' own folder in a build, or among the libraries the process has loaded already.
QStringList libraryCandidates()
{
    const QString programs = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString file = QStringLiteral(ZELVO_PRINTING_LIBRARY);
    return {programs + QStringLiteral(ZELVO_PRINTING_FOLDER) + QLatin1Char('/') + file,
            programs + file, file};
}

// The library stays loaded for the rest of the run once found.
PreviewEntry loadPreviewEntry(QString& error)
{
    for (const QString& candidate : libraryCandidates()) {
        QLibrary library(candidate);
        if (!library.load()) {
            error = library.errorString();
            continue;
        }
        if (auto entry =
                reinterpret_cast<PreviewEntry>(library.resolve("zelvo_show_key_register_preview")))
            return entry;
        error = library.errorString();
    }
    return nullptr;
}

} // namespace

void PreviewKeyRegister(QWidget* parent, Feedback& feedback, const KeyRegister& keyRegister)
{
    static QString error;
    static const PreviewEntry entry = loadPreviewEntry(error);
    if (!entry) {
        feedback.error(QStringLiteral("Nemoguće je pokrenuti štampu!\r") + error);
        return;
    }
    entry(parent, feedback, keyRegister);
}
