#pragma once

#include <QList>
#include <QWidget>

namespace trevik {

// Every control carries its numeric id as objectName, and ids are unique only within one
// template (a window, a dialog or a panel): the main window and the panels in its tabs both
// have a 1073, for example. A template marks its top widget, and a lookup searches one
// template's own controls, never those of a template placed inside it.
void MarkTemplate(QWidget* widget, int template_id);
bool IsTemplate(const QWidget* widget);

// The controls of the template whose top widget is `root`, without those of templates inside.
QList<QWidget*> TemplateControls(const QWidget& root);

// Control `id` of the template whose top widget is `root`; null when it has none.
QWidget* FindControl(const QWidget& root, int id);

template <typename T>
T* FindControl(const QWidget& root, int id) {
  return qobject_cast<T*>(FindControl(root, id));
}

}  // namespace trevik
