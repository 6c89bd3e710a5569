/*
 * Declares a dialog whose DoModal blocks until the user closes it.
 */
#pragma once

#include <QDialog>

class CAboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDialog(QWidget* parent = nullptr);
    int DoModal() { return exec(); }
};
