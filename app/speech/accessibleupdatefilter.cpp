#include "accessibleupdatefilter.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

namespace riderar {

namespace {

bool isFocusedOrWindow(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    return !widget || widget->isWindow() || widget == QApplication::focusWidget();
}

} // namespace

AccessibleUpdateFilter::AccessibleUpdateFilter(QObject *passageBox) : QObject(passageBox) {}

AccessibleUpdateFilter::~AccessibleUpdateFilter()
{
    setEnabled(false);
}

void AccessibleUpdateFilter::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    QAccessible::installUpdateHandler(enabled ? &AccessibleUpdateFilter::handle : nullptr);
}

// The toolkit's hook is one plain function for the whole process: the filter of a passage box
// is found as its child.
AccessibleUpdateFilter *AccessibleUpdateFilter::filterOf(QObject *object)
{
    return object
               ? object->findChild<AccessibleUpdateFilter *>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void AccessibleUpdateFilter::handle(QAccessibleEvent *event)
{
    QObject *object = event->object();
    switch (event->type()) {
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated: {
        const AccessibleUpdateFilter *filter = filterOf(object);
        if (filter && filter->m_quiet > 0)
            return;
        break;
    }
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
        if (!isFocusedOrWindow(object))
            return;
        break;
    default:
        break;
    }
    forward(event);
}

// On to the bridge, as the toolkit sends an event when no handler is installed.
void AccessibleUpdateFilter::forward(QAccessibleEvent *event)
{
    const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(handler);
}

} // namespace riderar
