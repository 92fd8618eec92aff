#include "Prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
std::unique_ptr<Prompts>& slot()
{
    static std::unique_ptr<Prompts> p = std::make_unique<QtPrompts>();
    return p;
}

QMessageBox::Icon toQt(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::Information: return QMessageBox::Information;
    case Prompts::Icon::Warning: return QMessageBox::Warning;
    case Prompts::Icon::Critical: return QMessageBox::Critical;
    case Prompts::Icon::Question: return QMessageBox::Question;
    case Prompts::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

Prompts& Prompts::instance()
{
    return *slot();
}

std::unique_ptr<Prompts> Prompts::install(std::unique_ptr<Prompts> p)
{
    std::unique_ptr<Prompts> old = std::move(slot());
    slot() = std::move(p);
    return old;
}

std::unique_ptr<QMessageBox> QtPrompts::createMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                                         const QString& caption, const QString& text,
                                                         QMessageBox::StandardButtons buttons)
{
    auto box = std::make_unique<QMessageBox>(icon, caption, text, buttons, parent);
    box->setTextFormat(Qt::PlainText);
    return box;
}

void QtPrompts::message(QWidget* parent, const QString& caption, const QString& text, Icon icon)
{
    createMessageBox(parent, toQt(icon), caption, text, QMessageBox::Ok)->exec();
}

bool QtPrompts::question(QWidget* parent, const QString& caption, const QString& text)
{
    return createMessageBox(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No)->exec()
        == QMessageBox::Yes;
}

bool QtPrompts::inputText(QWidget* parent, const QString& caption, const QString& label, QString& value)
{
    bool ok = false;
    const QString v = QInputDialog::getText(parent, caption, label, QLineEdit::Normal, value, &ok);
    if (ok)
        value = v;
    return ok;
}

QString QtPrompts::openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtPrompts::saveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}
