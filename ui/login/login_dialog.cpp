/*
 * Builds the broker login form and turns its entries into the shared login values. The constructor
 * stores the demo account when neither server type has a stored account. It then picks the recent
 * server type and fills the five edits from that type's recent account. Every load and every
 * confirmed entry is copied into values_ through StoreValues. Changing the server radio reloads
 * the edits, while Confirm checks completeness and consent before ending with a confirmed or
 * duplicate result. A peer reply either refuses a second program, or counts this instance and ends
 * as confirmed after a single-shot timer.
 */
#include "ui/login/login_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "base/text_encoding.h"
#include "persistence/trade_database.h"
#include "ui/app/instance_count.h"
#include "ui/common/dialog_units.h"
#include "ui/common/owner_drawn_button.h"
#include "ui/common/prompter.h"

namespace trevik {
namespace {

QFont TahomaBold(int pixels) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixels);
  font.setBold(true);
  return font;
}

bool AnyAccountStored(CTradeDataBase& store) {
  for (int server_type = 0; server_type <= 1; ++server_type) {
    AccountRecord record;
    // The id starts as a sentinel that no stored account uses. A successful read that still leaves
    // it means no account of that type exists.
    record.id = "\x01";  // left as it is when nothing of that type is stored
    // Both server types, 0 and 1, are checked. Only when each read succeeds and finds nothing does
    // the caller store the demo account.
    if (store.GetRecentAccount(server_type, record) != 1 || record.id != "\x01") {
      return true;  // stored, or unreadable: offer nothing new
    }
  }
  return false;
}

}  // namespace

CLoginDialog::CLoginDialog(CTradeDataBase& store, LoginValues& values, Prompter& prompter,
                           InstanceCount& instances, std::function<bool()> other_program_running,
                           QWidget* parent)
    : QDialog(parent),
      store_(store),
      values_(values),
      prompter_(prompter),
      instances_(instances),
      other_program_running_(std::move(other_program_running)) {
  setObjectName(QStringLiteral("132"));
  setWindowTitle(QString::fromUtf8(kLoginTitle));
  setFixedSize(Du(661), Du(203));
  // The controls are built first: the radio buttons used below must already exist.
  BuildControls();
  peer_timer_.setParent(this);
  peer_timer_.setObjectName(QString::number(kTimerPeerConfirm));
  peer_timer_.setSingleShot(true);
  // The timer ends the dialog with the confirmed result, as ReceivePeerReply arranges once a peer
  // reply has been counted.
  connect(&peer_timer_, &QTimer::timeout, this, [this] { done(kLoginConfirmed); });

  // A first start offers the simulated brokerage's demo account, stored like any other.
  if (!AnyAccountStored(store_)) {
    store_.SaveAccount(DemoAccount());
  }
  int stored_type = 0;
  if (store_.GetRecentServerType(stored_type) != 1) {
    stored_type = 0;
  }
  // Any stored value other than 1, or a failed read, selects type 0. For example, a stored 2 opens
  // on type 0.
  server_type_ = stored_type == 1 ? 1 : 0;
  (server_type_ == 1 ? mock_ : real_)->setChecked(true);
  // setChecked does not emit the group's idClicked, so the stored account is loaded here directly.
  LoadStoredAccount(server_type_);
}

void CLoginDialog::BuildControls() {
  auto* left = new QGroupBox(this);
  left->setGeometry(DuRect(6, 6, 212, 146));
  struct Field {
    int label_id;
    const char* label;
    int y;
    int edit_id;
    bool hidden;
  };
  // The edit order fixes each index into edits_: 0 id, 1 password, 2 certificate password, 3
  // account number, 4 account password. LoadStoredAccount and ReadTexts rely on this order.
  const Field fields[5] = {{1059, "아이디", 16, 1064, false},
                           {1060, "비밀번호", 36, 1065, true},
                           {1061, "공인인증 비밀번호", 56, 1066, true},
                           {1062, "계좌번호", 76, 1057, false},
                           {1063, "계좌비밀번호", 97, 1068, true}};
  for (std::size_t i = 0; i < 5; ++i) {
    auto* label = new QLabel(QString::fromUtf8(fields[i].label), this);
    SetControlId(label, fields[i].label_id);
    label->setGeometry(DuRect(17, fields[i].y, 78, 10));
    auto* edit = new QLineEdit(this);
    SetControlId(edit, fields[i].edit_id);
    edit->setGeometry(DuRect(98, fields[i].y - 2, 110, 12));
    edit->setMaxLength(kLoginFieldLength);
    // Secret entries are shown masked.
    if (fields[i].hidden) {
      edit->setEchoMode(QLineEdit::Password);
    }
    edits_[i] = edit;
  }
  auto* servers = new QGroupBox(this);
  servers->setGeometry(DuRect(98, 110, 109, 22));
  real_ = new QRadioButton(QStringLiteral("실서버"), this);
  SetControlId(real_, 1103);
  real_->setGeometry(DuRect(108, 116, 45, 10));
  mock_ = new QRadioButton(QStringLiteral("모의서버"), this);
  SetControlId(mock_, 1104);
  mock_->setGeometry(DuRect(155, 116, 50, 10));
  auto* group = new QButtonGroup(this);
  group->addButton(real_, 0);
  group->addButton(mock_, 1);
  // A click passes the button's group id, 0 or 1, straight to ChooseServer as the server type.
  connect(group, &QButtonGroup::idClicked, this, &CLoginDialog::ChooseServer);

  auto* ok = new OwnerDrawnButton(QStringLiteral("확인"), this);
  SetControlId(ok, 1);
  ok->setGeometry(DuRect(45, 165, 68, 23));
  ok->SetColours(QColor(40, 0, 59), Qt::white);
  connect(ok, &QPushButton::clicked, this, &CLoginDialog::Confirm);
  auto* cancel = new OwnerDrawnButton(QStringLiteral("취소"), this);
  SetControlId(cancel, 2);
  cancel->setGeometry(DuRect(117, 165, 67, 23));
  cancel->SetColours(QColor(47, 47, 47), Qt::white);
  // Cancel ends the dialog with the cancelled result and stores nothing.
  connect(cancel, &QPushButton::clicked, this, [this] { done(kLoginCancelled); });

  auto* notice = new QFrame(this);
  SetControlId(notice, 1217);
  notice->setGeometry(DuRect(224, 6, 429, 191));
  notice->setFrameShape(QFrame::Box);
  notice->setAutoFillBackground(true);
  QPalette white = notice->palette();
  white.setColor(QPalette::Window, Qt::white);
  notice->setPalette(white);
  struct Line {
    int id;
    const char* text;
    int font;  // 0 dialog font, else bold Tahoma of that many pixels
    bool red;
  };
  const Line lines[] = {
      {1110, "【자동매매시스템 사용자 위험 고지사항 안내】", 15, false},
      {0,
       "● 본 자동매매 시스템은 반드시 수익을 내주는 목적으로 운영되는 것이 아니며 사용에 "
       "따라서는 손실도",
       0, false},
      {0,
       "발생할 수 있으며 손실에 대한 책임은 투자자 본인에게 있으므로  투자자는 반드시 "
       "사용방법을 충분히",
       0, false},
      {0, "숙지하시고 사용결정을 내리시기 바랍니다.", 0, false},
      {0,
       "● 본 프로그램 설치 시 기본으로 적용된 설정은 하나의 예시로써 반드시 각 설정기능을 "
       "숙지 후 설정값을",
       0, false},
      {0, "자신의 매매전략에 맞게 조정하신 후에 사용하시기 바랍니다. ", 0, false},
      {1203, "※주의※ ", 15, true},
      {1195,
       "본 자동시스템은 네트워크 장애, 시세, 천재지변, 기타 등 다양한 요인으로 정상 "
       "작동하지 않을 수도",
       14, true},
      {1200, "있으므로  반드시 HTS를 통해서 최종결과를 확인하시기 바랍니다.", 14, true},
      {1318,
       "● 모의거래를 통하여 매매를 해 보면서 본 시스템을 충분히 이해하였으므 본 시스템을 "
       "실제매매에 사용",
       14, false},
      {1319, "하는데 있어서 그 모든 매매결과는 투자자 본인이 책임질 것을 동의합니다.  ", 14, false},
  };
  int y = 14;
  for (const Line& line : lines) {
    auto* label = new QLabel(QString::fromUtf8(line.text), this);
    // Lines with id 0 get no control id.
    if (line.id != 0) {
      SetControlId(label, line.id);
    }
    if (line.font != 0) {
      label->setFont(TahomaBold(line.font));
    }
    if (line.red) {
      label->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    }
    label->setGeometry(DuRect(232, y, 415, 11));
    y += line.id == 1110 ? 16 : 12;
  }
  consent_ = new QCheckBox(this);
  SetControlId(consent_, 1234);
  consent_->setGeometry(DuRect(417, 180, 10, 10));
  auto* consent_label = new QLabel(QStringLiteral("위의 내용을 확인하였고 동의합니다."), this);
  SetControlId(consent_label, 1201);
  consent_label->setFont(TahomaBold(15));
  consent_label->setGeometry(DuRect(429, 178, 200, 12));
  // The checkbox has no text of its own; this label is tied to it as its buddy.
  consent_label->setBuddy(consent_);
}

void CLoginDialog::LoadStoredAccount(int server_type) {
  AccountRecord record;
  if (store_.GetRecentAccount(server_type, record) != 1) {
    // If the read fails, the edits are cleared and no earlier account's text is kept.
    record = AccountRecord{};
  }
  const std::string* texts[5] = {&record.id, &record.password, &record.cert_password,
                                 &record.account_number, &record.account_password};
  for (std::size_t i = 0; i < 5; ++i) {
    // Stored texts longer than the edits allow are cut to the same length, matching what ReadTexts
    // returns.
    edits_[i]->setText(QString::fromStdString(*texts[i]).left(kLoginFieldLength));
  }
  // The loaded account is copied into the values at once, so they match the edits before any
  // confirmation.
  StoreValues(ReadTexts());
}

LoginTexts CLoginDialog::ReadTexts() const {
  auto read = [this](std::size_t i) { return edits_[i]->text().left(kLoginFieldLength); };
  return LoginTexts{read(0), read(1), read(2), read(3), read(4)};
}

void CLoginDialog::StoreValues(const LoginTexts& texts) {
  CopyUtf8ToField(texts.user_id.toStdString(), values_.user_id);
  CopyUtf8ToField(texts.password.toStdString(), values_.password);
  CopyUtf8ToField(texts.certificate_password.toStdString(), values_.certificate_password);
  CopyUtf8ToField(texts.account_number.toStdString(), values_.account_number);
  CopyUtf8ToField(texts.account_password.toStdString(), values_.account_password);
  values_.server_type = server_type_;
}

void CLoginDialog::ChooseServer(int server_type) {
  server_type_ = server_type == 1 ? 1 : 0;
  // The values follow the chosen server type at once, even before the edits are reloaded.
  values_.server_type = server_type_;
  LoadStoredAccount(server_type_);
}

void CLoginDialog::Confirm() {
  // The type is read from the radio button again, so Confirm agrees with what is shown even when
  // called directly.
  server_type_ = mock_->isChecked() ? 1 : 0;
  const LoginTexts texts = ReadTexts();
  // The completeness check is run before the consent check, so empty entries are reported first.
  // Either failure keeps the dialog open and leaves the values unchanged.
  if (!LoginTextsComplete(texts, server_type_)) {
    prompter_.Inform(QStringLiteral("모든 항목에 값을 입력해 주세요."));
    return;
  }
  if (!consent_->isChecked()) {
    prompter_.Inform(QStringLiteral("위험고지 및 주의사항을 읽고 동의에 체크해주세요."));
    return;
  }
  // Without a check function, no other program counts as running. The entries are stored in both
  // cases, and only the dialog's result differs.
  const bool duplicate = other_program_running_ && other_program_running_();
  StoreValues(texts);
  done(duplicate ? kLoginDuplicate : kLoginConfirmed);
}

void CLoginDialog::ReceivePeerReply(const QString& text) {
  // A reply whose count is 2 only shows the refusal and leaves the dialog open. Any other count is
  // added to the instance count, and the dialog ends as confirmed half a second later.
  if (PeerReplyCount(text) == 2) {
    prompter_.Inform(QStringLiteral("2개 이상의 프로그램을 동시에 실행할 수 없습니다."));
    return;
  }
  ++instances_.value;
  peer_timer_.start(500);
}

}  // namespace trevik
