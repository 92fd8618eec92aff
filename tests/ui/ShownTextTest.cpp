#include "ShownTextDelegate.h"
#include "WindowPolish.h"

#include "FormatOptions.h"
#include "Formatting.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ShownTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = CurrentFormatOptions();
        CurrentFormatOptions() = FormatOptions();
    }
    void TearDown() override { CurrentFormatOptions() = saved; }

    FormatOptions saved;
};

} // namespace

TEST_F(ShownTextTest, AmountAndQuantityColumnsShowTheSharedFormatsAndKeepTheirCells)
{
    QTableWidget grid(4, 3);
    ShowAmounts(&grid, {1});
    ShowQuantities(&grid, {2});
    const char* cells[4][3] = {
        {"قلم", "2.5", "2"},
        {"دفتر", "1250.5", "0.5"},
        {"خطأ", "خطأ", "1000"},
        {"[CL-] محمد", "100+25", ""},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            grid.setItem(r, c, new QTableWidgetItem(QString::fromUtf8(cells[r][c])));
    grid.item(0, 1)->setData(Qt::DisplayRole, 13.92);

    const char* shown[4][3] = {
        {"قلم", "13.92", "2"},
        {"دفتر", "1,250.50", "0.5"},
        {"خطأ", "خطأ", "1,000"},
        {"[CL-] محمد", "100+25", ""},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 1; c < 3; ++c)
            EXPECT_EQ(ShownText(&grid, r, c), QString::fromUtf8(shown[r][c])) << r << "," << c;
    // The cells keep what the window wrote.
    EXPECT_EQ(grid.item(1, 1)->text(), QStringLiteral("1250.5"));

    // Whole amounts follow the settings.
    grid.item(0, 1)->setText(QStringLiteral("400"));
    EXPECT_EQ(ShownText(&grid, 0, 1), QStringLiteral("400.00"));
    SetAlwaysDisplayZero(false);
    EXPECT_EQ(ShownText(&grid, 0, 1), QStringLiteral("400"));
    EXPECT_EQ(ShownText(&grid, 0, 2), QStringLiteral("2"));
}

TEST_F(ShownTextTest, AccountCodesReadInTheOrderTheyAreWritten)
{
    const QString name = QStringLiteral(" محمد علي");
    // The bracketed code is isolated left to right, so that "[CL-]" does
    // not read "[-CL]" nor "[12-A]" read "[A-12]" in a right-to-left line.
    const QChar lri(0x2066), pdi(0x2069);
    for (const char* code : {"[CL-]", "[12-A]", "[CL-12]"})
        EXPECT_EQ(CodeInOrder(QString::fromLatin1(code) + name), lri + QString::fromLatin1(code) + pdi + name) << code;
    for (const char* text : {"بلا رمز", "[]", "", "رمز [1]", "[بلا نهاية"})
        EXPECT_EQ(CodeInOrder(QString::fromUtf8(text)), QString::fromUtf8(text)) << text;

    // Lists and combo boxes take the delegate once the program's polish is in.
    WindowPolish::Install();
    QListWidget list;
    list.addItem(QStringLiteral("[CL-]") + name);
    QComboBox combo;
    combo.addItem(QStringLiteral("[12-A]") + name);
    list.show();
    combo.show();
    combo.view()->ensurePolished();
    EXPECT_EQ(ShownText(&list, 0, 0), CodeInOrder(QStringLiteral("[CL-]") + name));
    EXPECT_EQ(ShownText(combo.view(), 0, 0), CodeInOrder(QStringLiteral("[12-A]") + name));
}

TEST_F(ShownTextTest, DialogsAndWindowsOpenCentredOnTheWindowTheyCameFrom)
{
    WindowPolish::Install();
    QWidget main;
    main.setGeometry(100, 80, 600, 400);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    QApplication::setActiveWindow(&main);

    // A dialog without a parent, a dialog of a child widget and a separate
    // window without a parent.
    QDialog loose;
    loose.resize(200, 100);
    auto* child = new QWidget(&main);
    QDialog owned(child);
    owned.resize(120, 60);
    QWidget separate(nullptr, Qt::Window);
    separate.resize(300, 150);
    for (QWidget* w : {static_cast<QWidget*>(&loose), static_cast<QWidget*>(&owned), &separate}) {
        w->show();
        QCoreApplication::processEvents();
        EXPECT_LE((w->geometry().center() - main.geometry().center()).manhattanLength(), 2)
            << w->metaObject()->className();
        w->hide();
    }
    // Shown again after the main window moved: centred on it again.
    main.move(300, 200);
    QCoreApplication::processEvents();
    loose.show();
    QCoreApplication::processEvents();
    EXPECT_LE((loose.geometry().center() - main.geometry().center()).manhattanLength(), 2);
    loose.hide();

    // A window the program placed itself stays where it was put.
    QWidget placed(nullptr, Qt::Window);
    placed.setGeometry(10, 20, 100, 50);
    placed.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(placed.geometry().topLeft(), QPoint(10, 20));
}
