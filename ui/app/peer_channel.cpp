/*
 * Lets programs of the same user pass short messages over a local socket named after a window
 * title. PeerSocketPath hashes the title into a socket file inside a folder only this user can
 * enter; Listen serves it, Send connects, writes one line and disconnects, and IsListening only
 * probes. Each message is one line "code|wparam|text", written by EncodePeerMessage and read back
 * by DecodePeerMessage. Both sides check the other's user id through SO_PEERCRED, and the server
 * aborts any connection of another user before reading from it.
 */
#include "ui/app/peer_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace trevik {
namespace {

constexpr int kWaitMs = 1000;
constexpr qint64 kMaxLine = 1024;

// A folder only this user can enter.
QString UserFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) {
    struct stat info {};
    // The runtime folder is used only if it belongs to this user and grants group and others
    // nothing (mode bits 077 clear).
    if (::stat(runtime.constData(), &info) == 0 && info.st_uid == ::getuid() &&
        (info.st_mode & 077) == 0) {
      return QString::fromLocal8Bit(runtime);
    }
  }
  const QString folder = QDir::tempPath() + QStringLiteral("/trevik-%1").arg(::getuid());
  const QByteArray path = QFile::encodeName(folder);
  ::mkdir(path.constData(), 0700);
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
    return QString();  // someone else's folder: no channel
  }
  return folder;
}

bool SameUser(qintptr descriptor) {
  return PeerUid(descriptor) == static_cast<long>(::getuid());
}

}  // namespace

long PeerUid(qintptr socket_descriptor) {
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  if (::getsockopt(static_cast<int>(socket_descriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &size) != 0) {
    // -1 does not match the user id from getuid, so SameUser rejects a socket whose credentials
    // cannot be read.
    return -1;
  }
  return static_cast<long>(credentials.uid);
}

QByteArray EncodePeerMessage(const PeerMessage& message) {
  QByteArray line = QByteArray::number(message.code) + '|' + QByteArray::number(message.wparam) +
                    '|' + message.text.toUtf8();
  // Newlines in the text become spaces so the message stays one line: code 3034, wparam 0, text
  // "a\nb" is written "3034|0|a b\n".
  line.replace('\n', ' ');
  return line + '\n';
}

bool DecodePeerMessage(const QByteArray& line, PeerMessage& message) {
  const QByteArray text = line.endsWith('\n') ? line.chopped(1) : line;
  const qsizetype first = text.indexOf('|');
  const qsizetype second = first < 0 ? -1 : text.indexOf('|', first + 1);
  // Fewer than two separators is refused; the text after the second "|" is kept whole and may
  // itself hold "|".
  if (second < 0) {
    return false;
  }
  bool code_ok = false;
  bool wparam_ok = false;
  const uint code = text.left(first).toUInt(&code_ok);
  const qlonglong wparam = text.mid(first + 1, second - first - 1).toLongLong(&wparam_ok);
  if (!code_ok || !wparam_ok) {
    return false;
  }
  message.code = code;
  message.wparam = wparam;
  message.text = QString::fromUtf8(text.mid(second + 1));
  return true;
}

QString PeerSocketPath(const QString& title) {
  const QString folder = UserFolder();
  if (folder.isEmpty()) {
    return QString();
  }
  const QByteArray digest =
      QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
  return folder + QStringLiteral("/trevik-") + QString::fromLatin1(digest) +
         QStringLiteral(".sock");
}

PeerChannel::PeerChannel(QObject* parent) : QObject(parent) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &PeerChannel::Accept);
}

PeerChannel::ListenResult PeerChannel::Listen(const QString& title) {
  const QString path = PeerSocketPath(title);
  if (path.isEmpty()) {
    return ListenResult::kFailed;
  }
  // Listening with access options replaces whatever file is there, so a live listener is
  // looked for first.
  if (IsListening(title)) {
    return ListenResult::kInUse;
  }
  // Reached only when no listener of this user answered, so the file left there is removed before
  // listening.
  QLocalServer::removeServer(path);  // left behind by a program that ended
  return server_.listen(path) ? ListenResult::kListening : ListenResult::kFailed;
}

void PeerChannel::Close() {
  server_.close();
}

void PeerChannel::Accept() {
  // Takes all pending connections at once; a socket of another user is aborted before anything is
  // read.
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (!SameUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      while (socket->canReadLine()) {
        PeerMessage message;
        // Reads at most kMaxLine bytes per line; a line that does not decode is dropped without an
        // error.
        if (DecodePeerMessage(socket->readLine(kMaxLine), message)) {
          Q_EMIT Received(message);
        }
      }
      // An unfinished line longer than kMaxLine ends the connection, which keeps the buffered
      // bytes of one peer bounded.
      if (socket->bytesAvailable() > kMaxLine) {
        socket->abort();
      }
    });
  }
}

bool PeerChannel::IsListening(const QString& title) {
  const QString path = PeerSocketPath(title);
  if (path.isEmpty()) {
    return false;
  }
  QLocalSocket socket;
  socket.connectToServer(path);
  // Connecting is not enough: the listener must also belong to this user.
  const bool answered = socket.waitForConnected(kWaitMs) && SameUser(socket.socketDescriptor());
  socket.abort();
  return answered;
}

bool PeerChannel::Send(const QString& title, const PeerMessage& message) {
  const QString path = PeerSocketPath(title);
  if (path.isEmpty()) {
    return false;
  }
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(kWaitMs) || !SameUser(socket.socketDescriptor())) {
    socket.abort();
    return false;
  }
  socket.write(EncodePeerMessage(message));
  // Tells whether the line was written within kWaitMs, not whether the other program read it.
  const bool written = socket.waitForBytesWritten(kWaitMs);
  socket.disconnectFromServer();
  return written;
}

bool PeerChannel::SendToWindow(const QString& title, std::uint32_t code, std::int64_t wparam,
                               const QString& text) {
  return Send(title, PeerMessage{code, wparam, text});
}

}  // namespace trevik
