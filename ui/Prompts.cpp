/*
 * Shows the program's message boxes, questions, input box and file dialogs, and holds the one
 * installed object through which callers reach them. Calls go through Prompts::instance(), which
 * reads a single slot that starts with the Qt implementation and that install() swaps. Each
 * QtPrompts call builds its dialog, runs it modally and destroys it before returning, so no dialog
 * outlives its call. The two file calls share one dialog builder and one routine that turns the
 * outcome into a path.
 */
#include "Prompts.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMessageBox>

namespace {
// The object is made on the first call, so a caller that runs during static initialisation already
// finds it.
std::unique_ptr<Prompts>& slot()
{
    static std::unique_ptr<Prompts> p = std::make_unique<QtPrompts>();
    return p;
}

const QString CancelText = QStringLiteral("إلغاء");
const QString SaveText = QStringLiteral("حفظ");
const QString OpenText = QStringLiteral("فتح");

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

// A size as the file list shows it: bytes, then kilo-, mega- and gigabytes
// with one decimal.
QString sizeText(qint64 bytes)
{
    static const char* const units[] = {"ك.بايت", "م.بايت", "ج.بايت"};
    if (bytes < 1024)
        return QStringLiteral("%1 بايت").arg(bytes);
    double value = double(bytes);
    // The unit starts before the table because the first division moves it to kilobytes; sizes
    // under 1024 have already returned, so the loop runs at least once and the index is valid.
    // 1536 gives 1.5 kilobytes. The loop stops at gigabytes, so 5 terabytes read as 5120.0
    // gigabytes.
    int unit = -1;
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QString::fromUtf8(units[unit]);
}

// Qt's file list writes the kind, the size and the time of a file in
// English whatever the translations say; these columns are written here.
class FileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Only the shown text of columns 1 to 3 is replaced; the name column and the other roles,
        // such as icons, keep the source model's answer. So does everything while the source is
        // not a file system model.
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy, and the file system model can only resolve its own, so
        // it is mapped first.
        const QFileInfo info = files->fileInfo(mapToSource(index));
        switch (index.column()) {
        case 1:
            return info.isDir() ? QString() : sizeText(info.size());
        case 2:
            if (info.isDir())
                return QStringLiteral("مجلد");
            // The suffix is what follows the last dot: "a.tar.gz" is listed with "gz".
            return info.suffix().isEmpty() ? QStringLiteral("ملف") : QStringLiteral("ملف ") + info.suffix();
        default:
            return info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        }
    }
};
} // namespace

Prompts& Prompts::instance()
{
    return *slot();
}

// The slot takes p as it is, so p must not be null: instance() dereferences it. References
// obtained earlier from instance() point to the returned object and last only as long as the
// caller keeps it.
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
    // Escape counts as No here, so dismissing the question gives false.
    return createMessageBox(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No)->exec()
        == QMessageBox::Yes;
}

// On entry value is the text offered for editing. It is overwritten only on acceptance, and an
// emptied field still counts as accepted.
bool QtPrompts::inputText(QWidget* parent, const QString& caption, const QString& label, QString& value)
{
    // Laid out by its layout alone: the box is as large as its label, a
    // field wide enough to read a title in and its buttons need, whatever
    // the language of the buttons.
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    auto* text = new QLabel(label, &dialog);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* field = new QLineEdit(value, &dialog);
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 50);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(CancelText);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(text);
    layout->addWidget(field);
    layout->addWidget(buttons);
    field->selectAll();
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = field->text();
    return true;
}

std::unique_ptr<QFileDialog> QtPrompts::createFileDialog(QWidget* parent, const QString& caption,
                                                         const QString& dir, const QString& filter,
                                                         QFileDialog::AcceptMode mode)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, dir, filter);
    // Has to come before setProxyModel, which has no effect on a native dialog.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    // Saving must accept a name that does not exist yet, while opening must not.
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The dialog sets its own file system model as the proxy's source, which is what
    // FileColumns::data casts to. As the dialog's child, the proxy is freed with it.
    dialog->setProxyModel(new FileColumns(dialog.get()));
    // The program's own words: Qt's Arabic cancel reads "ألغِ".
    dialog->setLabelText(QFileDialog::Accept, mode == QFileDialog::AcceptOpen ? OpenText : SaveText);
    dialog->setLabelText(QFileDialog::Reject, CancelText);
    return dialog;
}

namespace {
QString chosenFile(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

QString QtPrompts::openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    // The temporary dialog lives until the end of this full expression, so the reference stays
    // valid while chosenFile runs it and copies the path out.
    return chosenFile(*createFileDialog(parent, caption, dir, filter, QFileDialog::AcceptOpen));
}

QString QtPrompts::saveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return chosenFile(*createFileDialog(parent, caption, dir, filter, QFileDialog::AcceptSave));
}
