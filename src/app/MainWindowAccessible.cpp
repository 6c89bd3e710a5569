/*
 * Gives Qt's accessibility layer its own view of the main window. A factory, installed once, makes
 * the interface for that window and declines other objects. Counting, indexing and hit testing
 * share one filtered list of child widgets, built anew on each call, so their indexes agree while
 * the children stay the same.
 */
#include "app/MainWindowAccessible.h"

#include "app/CMainDialog.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>
#include <QSizeGrip>

namespace {

class MainWindowAccessible : public QAccessibleWidget {
public:
    explicit MainWindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Dialog) {}

    int childCount() const override { return Controls().size(); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> controls = Controls();
        return index >= 0 && index < controls.size() ? QAccessible::queryAccessibleInterface(controls.at(index))
                                                     : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // An object that is no widget casts to null, which the list never holds, so it gives -1
        // too.
        return child ? Controls().indexOf(qobject_cast<QWidget*>(child->object())) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QWidget* control : Controls()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
            if (iface && iface->rect().contains(x, y))
                return iface;
        }
        return nullptr;
    }

private:
    // The window's own child widgets, as Qt lists them, but the grip.
    QList<QWidget*> Controls() const
    {
        QList<QWidget*> controls;
        for (QObject* child : widget()->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (control && !control->isWindow() && !qobject_cast<QMenu*>(control) && !qobject_cast<QSizeGrip*>(control))
                controls.append(control);
        }
        return controls;
    }
};

QAccessibleInterface* MainWindowFactory(const QString& className, QObject* object)
{
    // Qt asks again for each base class name until a factory answers; null passes the question on.
    if (className == QLatin1String("CMainDialog") && qobject_cast<CMainDialog*>(object))
        return new MainWindowAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void InstallMainWindowAccessible()
{
    // The static is initialised once, so a second call installs nothing; the comma supplies a
    // value, as installFactory returns none.
    static const bool installed = (QAccessible::installFactory(MainWindowFactory), true);
    Q_UNUSED(installed);
}
