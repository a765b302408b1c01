// The printing library's one entry, looked up by name when the program first prints.

#include "gui/printing/KeyRegisterPreview.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void zelvo_show_key_register_preview(QWidget* parent, Feedback& feedback,
                                                              const KeyRegister& keyRegister)
{
    ShowKeyRegisterPreview(parent, feedback, keyRegister);
}
