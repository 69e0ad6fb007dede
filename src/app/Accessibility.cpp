// Accessible roles for plain container widgets, through an interface factory.
#include "Accessibility.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {
const char* const RoleProperty = "wrAccessibleRole";

QAccessibleInterface* RoleFactory(const QString& className, QObject* object)
{
    // Asked once per class of the widget's hierarchy; answer for the
    // widget's own class only, so a subclass keeps its own name for it.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    const QVariant role = object->property(RoleProperty);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}
}  // namespace

void SetAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    static const bool installed = (QAccessible::installFactory(RoleFactory), true);
    Q_UNUSED(installed);
    widget->setProperty(RoleProperty, int(role));
    // Qt may have made the widget's interface already (setting an accessible
    // name does); drop it, so the next query comes to the factory above.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && iface->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}
