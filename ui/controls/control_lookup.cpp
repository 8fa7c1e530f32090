/*
 * Finds controls by their numeric objectName with a depth-first walk over QWidget children. The
 * walk prunes any subtree whose top widget carries the template property, so ids of a nested
 * template never shadow the outer one's. The root itself is never tested, which is why it may be a
 * template.
 */
#include "ui/controls/control_lookup.h"

#include <QVariant>

namespace trevik {
namespace {

constexpr const char* kTemplateProperty = "trevik_template";

QWidget* FindIn(const QObject& parent, const QString& name) {
  for (QObject* child : parent.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || IsTemplate(widget)) {
      continue;  // another template's controls have ids of their own
    }
    // The walk is depth-first, so a match deep inside an earlier child wins over a later sibling
    // with the same name.
    if (widget->objectName() == name) {
      return widget;
    }
    if (QWidget* found = FindIn(*widget, name)) {
      return found;
    }
  }
  return nullptr;
}

void CollectIn(const QObject& parent, QList<QWidget*>& controls) {
  for (QObject* child : parent.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || IsTemplate(widget)) {
      continue;
    }
    controls.push_back(widget);
    CollectIn(*widget, controls);
  }
}

}  // namespace

QList<QWidget*> TemplateControls(const QWidget& root) {
  QList<QWidget*> controls;
  CollectIn(root, controls);
  return controls;
}

void MarkTemplate(QWidget* widget, int template_id) {
  // The name repeats the template id, but lookups skip the widget because of the property, before
  // any name is compared.
  widget->setObjectName(QString::number(template_id));
  widget->setProperty(kTemplateProperty, template_id);
}

bool IsTemplate(const QWidget* widget) {
  return widget->property(kTemplateProperty).isValid();
}

QWidget* FindControl(const QWidget& root, int id) {
  return FindIn(root, QString::number(id));
}

}  // namespace trevik
