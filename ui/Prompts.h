#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// Every message box, question, input box and file dialog of the program goes
// through this seam. The program installs the Qt implementation; tests install
// a scripted one that answers from a queue.
class Prompts
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };

    virtual ~Prompts() = default;

    // A plain message with an OK button.
    virtual void message(QWidget* parent, const QString& caption, const QString& text,
                         Icon icon = Icon::Information) = 0;
    // A yes/no question; true for yes.
    virtual bool question(QWidget* parent, const QString& caption, const QString& text) = 0;
    // An input box; returns false when cancelled.
    virtual bool inputText(QWidget* parent, const QString& caption, const QString& label,
                           QString& value) = 0;
    // File dialogs; empty when cancelled.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& dir,
                             const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& dir,
                             const QString& filter) = 0;

    // The installed implementation (the Qt one unless a test replaced it).
    static Prompts& instance();
    // Installs p and returns the previous implementation.
    static std::unique_ptr<Prompts> install(std::unique_ptr<Prompts> p);
};

// Shorthands.
inline Prompts& prompts() { return Prompts::instance(); }

// The real dialogs. Texts are shown as plain text.
class QtPrompts : public Prompts
{
public:
    void message(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
    bool question(QWidget* parent, const QString& caption, const QString& text) override;
    bool inputText(QWidget* parent, const QString& caption, const QString& label,
                   QString& value) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& dir,
                     const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& dir,
                     const QString& filter) override;

    // The box that message and question show: plain text, the caption, the
    // icon and Qt's standard buttons (their texts come from Qt's
    // translations).
    static std::unique_ptr<QMessageBox> createMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                                         const QString& caption, const QString& text,
                                                         QMessageBox::StandardButtons buttons);
    // The dialog that openFile and saveFile show: Qt's own dialog (its texts
    // come from Qt's translations), whose list writes the kind, size and
    // time of each file in Arabic and in figures.
    static std::unique_ptr<QFileDialog> createFileDialog(QWidget* parent, const QString& caption,
                                                         const QString& dir, const QString& filter,
                                                         QFileDialog::AcceptMode mode);
};
