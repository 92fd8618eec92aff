#include "TfmAccountsTree.h"

TfmAccountsTree* fmAccountsTree = nullptr;

TfmAccountsTree::TfmAccountsTree(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("شجرة الحسابات"));
}

TfmAccountsTree::~TfmAccountsTree()
{
    if (fmAccountsTree == this)
        fmAccountsTree = nullptr;
}
