/*
 * Takes a new password typed twice, and the current one when a user changes their own, and has
 * dmData store it. Setup puts the login into laUser and sets AskCurrent; bbChangeClick reads both
 * back, so Setup has to run before the dialog is shown for another login. The click makes its
 * checks on the typed text before those that need the database. A refusal leaves the dialog open,
 * and a stored change closes it with accept().
 */
#include "TfmChangePass.h"
#include "RightCheck.h"
#include "TSecurityClass.h"

#include "ApplicationTitle.h"
#include "ColumnLengths.h"
#include "Prompts.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmChangePass* fmChangePass = nullptr;

namespace {

const QString NoPasswordText = QStringLiteral("لابد من كتابة كلمة مرور");
const QString MismatchText = QStringLiteral("كلمة المرور غير مطابقة");
const QString WrongCurrentText = QStringLiteral("كلمة المرور الحالية غير صحيحة");
const QString ChangedText = QStringLiteral("تم تغيير كلمة المرور بنجاح");
const QString ChangeErrorTitle = QStringLiteral("حدث خطأ أثناء تغيير كلمة المرور");

// The length limit is ColumnLengths::Password, so the text handed to CheckPassword and
// ChangePassword is no longer than that.
QLineEdit* passwordEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(ColumnLengths::Password);
    e->setMinimumWidth(200);
    return e;
}

} // namespace

TfmChangePass::TfmChangePass(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmChangePass"));
    setWindowTitle(QStringLiteral("تغيير كلمة المرور"));
    setLayoutDirection(Qt::RightToLeft);

    laUser = new QLabel(this);
    laUser->setObjectName(QStringLiteral("laUser"));
    // The login is data: as plain text, a name that contains markup characters is shown as it is
    // written, and bbChangeClick reads the same text back from this label.
    laUser->setTextFormat(Qt::PlainText);
    laCurrentPass = new QLabel(QStringLiteral("كلمة المرور الحالية"), this);
    laCurrentPass->setObjectName(QStringLiteral("laCurrentPass"));
    edCurrentPass = passwordEdit(this, "edCurrentPass");
    edNewPass = passwordEdit(this, "edNewPass");
    edConfirmPass = passwordEdit(this, "edConfirmPass");
    bbChange = new QPushButton(QStringLiteral("تغيير"), this);
    bbChange->setObjectName(QStringLiteral("bbChange"));
    bbChange->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("إلغاء"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("المستخدم"), laUser);
    form->addRow(laCurrentPass, edCurrentPass);
    form->addRow(QStringLiteral("كلمة المرور الجديدة"), edNewPass);
    form->addRow(QStringLiteral("التأكيد"), edConfirmPass);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbChange);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(bbChange, &QPushButton::clicked, this, &TfmChangePass::bbChangeClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TfmChangePass::~TfmChangePass()
{
    // Another instance may have taken the pointer over; then it stays as it is.
    if (fmChangePass == this)
        fmChangePass = nullptr;
}

void TfmChangePass::Setup(const QString& Login, bool AskCurrent)
{
    // The parameter hides the field of the same name, hence this->. bbChangeClick runs later and
    // reads the field.
    this->AskCurrent = AskCurrent;
    laUser->setText(Login);
    edCurrentPass->clear();
    edNewPass->clear();
    edConfirmPass->clear();
    edCurrentPass->setVisible(AskCurrent);
    laCurrentPass->setVisible(AskCurrent);
    (AskCurrent ? edCurrentPass : edNewPass)->setFocus();
}

void TfmChangePass::bbChangeClick()
{
    // Another user's password is set by a system administrator only.
    if (!AskCurrent && !HasRight(this, {&TSecurityClass::IsSysAdm}))
        return;
    auto refuse = [this](const QString& text) {
        prompts().message(this, ApplicationTitle::get(), text, Prompts::Icon::Critical);
    };
    const QString login = laUser->text();
    // The texts are compared and handed on untrimmed, so a blank counts as a character of the
    // password.
    if (edNewPass->text().isEmpty()) {
        refuse(NoPasswordText);
        return;
    }
    if (edConfirmPass->text() != edNewPass->text()) {
        refuse(MismatchText);
        return;
    }
    // The check and the change read the user's row as it is now: the shared
    // transaction's snapshot may be older than a change the administrator
    // connection committed to the same row, and updating it from there would
    // be refused as a conflict. ChangePassword commits the shared transaction
    // anyway.
    dmData->Commit();
    // Without AskCurrent the right check at the top stands in for the current password, and
    // CheckPassword is not called.
    if (AskCurrent && !dmData->CheckPassword(login, edCurrentPass->text())) {
        refuse(WrongCurrentText);
        return;
    }
    // On failure dmData->LastError holds the cause, and the dialog stays open with the typed text
    // for another try.
    if (!dmData->ChangePassword(login, edNewPass->text())) {
        TfmMain::ShowError(QStringLiteral("login"), ChangeErrorTitle, dmData->LastError, false);
        return;
    }
    prompts().message(this, ApplicationTitle::get(), ChangedText, Prompts::Icon::Information);
    accept();
}
