#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <functional>

namespace trevik {

// How an owner-drawn button looks in its present state.
struct ButtonStyle {
  QColor fill;
  QColor text_colour;
  QString text;  // empty: the button's own text
};

// A push button painted as a 3-D rectangle: while pressed only a sunken edge, otherwise its
// fill colour, its text centred on one line and a raised edge (white top-left, black
// bottom-right). A disabled button keeps its colours and greys its text.
class OwnerDrawnButton : public QPushButton {
  Q_OBJECT

 public:
  OwnerDrawnButton(const QString& text, QWidget* parent);

  void SetColours(const QColor& fill, const QColor& text_colour);
  // For buttons whose look follows a state: asked on every paint.
  void SetStyleProvider(std::function<ButtonStyle()> provider);
  // Called after every paint (the side effects some buttons have when drawn).
  void SetPaintHook(std::function<void()> hook) { paint_hook_ = std::move(hook); }
  // The look the next paint uses.
  ButtonStyle CurrentStyle() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ButtonStyle fixed_;
  std::function<ButtonStyle()> provider_;
  std::function<void()> paint_hook_;
};

}  // namespace trevik
