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

void QtPrompts::message(QWidget* parent, const QString& caption, const QString& text, Icon icon)
{
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtPrompts::question(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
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
