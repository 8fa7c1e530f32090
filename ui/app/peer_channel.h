#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <cstdint>

#include "ui/main_window/main_window.h"

namespace trevik {

// A message between trevik programs of the same user: the window message number, its first
// parameter and a text (the copied data of the peer reply, the sender's window title).
struct PeerMessage {
  std::uint32_t code = 0;
  std::int64_t wparam = 0;
  QString text;
};

}  // namespace trevik

Q_DECLARE_METATYPE(trevik::PeerMessage)

namespace trevik {

// One line on the wire: "<code>|<wparam>|<text>"; false for anything else.
QByteArray EncodePeerMessage(const PeerMessage& message);
bool DecodePeerMessage(const QByteArray& line, PeerMessage& message);

// The socket of a window title: a per-user folder ($XDG_RUNTIME_DIR, or a 0700 folder of the
// user's own under the temporary folder) and a name made from the title.
QString PeerSocketPath(const QString& title);

// The local channel that stands for a window found by its title. A window listens under its
// title; other programs of the same user send it messages. Connections from another user are
// closed unread, and a sender never talks to a listener of another user.
class PeerChannel final : public QObject, public PeerSender {
  Q_OBJECT

 public:
  enum class ListenResult { kListening, kInUse, kFailed };

  explicit PeerChannel(QObject* parent = nullptr);

  // Listens under `title`. kInUse when a program of this user already listens there; a
  // socket left behind by a program that ended is replaced.
  ListenResult Listen(const QString& title);
  void Close();
  bool listening() const { return server_.isListening(); }

  // True when a program of this user listens under `title`.
  static bool IsListening(const QString& title);
  // Sends one message; false when nobody of this user listens under `title`.
  static bool Send(const QString& title, const PeerMessage& message);
  bool SendToWindow(const QString& title, std::uint32_t code, std::int64_t wparam,
                    const QString& text) override;

 Q_SIGNALS:
  void Received(const trevik::PeerMessage& message);

 private:
  void Accept();

  QLocalServer server_;
};

// The uid of the process at the other end of a local socket, -1 when it cannot be read.
long PeerUid(qintptr socket_descriptor);

}  // namespace trevik
