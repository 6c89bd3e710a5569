#include "app/CAboutDialog.h"

#include "framework/MessageBox.h"
#include "framework/Resource.h"
#include "framework/Resources.h"

#include <QPushButton>

// Owned by the main window, so it opens centred over it and blocks it.
CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent ? parent : AfxGetMainWnd())
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const QHash<int, QWidget*> controls = CreateDialogControls(this, LoadDialogTemplate(IDD_ABOUTBOX));
    connect(qobject_cast<QPushButton*>(controls.value(IDOK)), &QPushButton::clicked, this, &QDialog::accept);
}
