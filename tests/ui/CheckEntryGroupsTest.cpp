/*
 * Tests how CheckEntryGroups finds the groups a user may post to and sets up a label and a combo
 * box for choosing among them. The fixture stores three users with one, two and no posting groups,
 * connects a data module and builds the two widgets. Each test first puts the widgets in the state
 * opposite to the one it expects, or in a known one, then calls check() and compares the returned
 * Outcome, the widgets and, for a refusal, the message shown.
 */
#include "CheckEntryGroups.h"

#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QSet>
#include <QWidget>
#include <memory>

namespace {

const QString WarningCaption = QStringLiteral("تحذير");
const QString NoGroupText = QStringLiteral("ليس لديك اشتراك في مجموعة لذلك يا يُمكن إدراج أي معاملة");

using testdb::exec;

// User 100: one posting group (10; 20 does not allow postings).
// User 101: two posting groups (10, 30). User 102: none.
class CheckEntryGroupsTest : public AppTest
{
protected:
    void SetUp() override
    {
        // Opens the database and sets conn, which the inserts below use.
        DbTest::SetUp();
        const char* rows[] = {
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'twenty', 0)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
            "insert into Users (UserID, Login, FullName) values (100, 'u100', 'U')",
            "insert into Users (UserID, Login, FullName) values (101, 'u101', 'U')",
            "insert into Users (UserID, Login, FullName) values (102, 'u102', 'U')",
            "insert into UserGroups (UserID, GroupID) values (100, 10)",
            "insert into UserGroups (UserID, GroupID) values (100, 20)",
            "insert into UserGroups (UserID, GroupID) values (101, 10)",
            "insert into UserGroups (UserID, GroupID) values (101, 30)",
            "insert into UserGroups (UserID, GroupID) values (102, 20)",
        };
        for (const char* sql : rows)
            exec(conn, sql);
        // Other transactions see the rows only once they are committed.
        conn->transaction()->commit();

        dm = std::make_unique<TdmData>();
        connectMain(dm.get());

        // The form owns the label and the combo box as their parent, so the raw pointers are valid
        // only as long as it lives.
        form = std::make_unique<QWidget>();
        label = new QLabel(QStringLiteral("group"), form.get());
        combo = new QComboBox(form.get());
        // A stale entry that the call has to clear: if it stayed, the count for user 101 would be
        // 3 and not 2.
        combo->addItem(QStringLiteral("left over"));
    }

    void TearDown() override
    {
        // The widgets and the data module go first, while the test's database still exists.
        form.reset();
        dm.reset();
        AppTest::TearDown();
    }

    struct Outcome
    {
        bool result = false;
        bool single = false;
        TGroups groups;
        // No stored group has this number, so finding -7 afterwards shows that the call left the
        // id alone.
        int groupId = -7;
    };

    // Starts from values that differ from the expected ones where it matters, so that an output
    // the call never wrote is noticed.
    Outcome check(int userId)
    {
        Outcome o;
        o.single = true;   // must be overwritten
        o.result = CheckEntryGroups(userId, label, combo, o.single, o.groups, o.groupId);
        return o;
    }

    std::unique_ptr<TdmData> dm;
    std::unique_ptr<QWidget> form;
    QLabel* label = nullptr;
    QComboBox* combo = nullptr;
};

} // namespace

TEST_F(CheckEntryGroupsTest, OneGroupIsTakenSilentlyAndTheChoiceHidden)
{
    ScopedScriptedPrompts prompts;
    prompts->strictMessages = true;
    // The form is never shown, so isVisible() would be false in any case; the tests read
    // isHidden(), which reflects the widget's own setting.
    label->setVisible(true);
    combo->setVisible(true);

    // User 100 is also in group 20, but that one has EntryAllowed 0, so just group 10 counts.
    const Outcome o = check(100);
    EXPECT_TRUE(o.result);
    EXPECT_TRUE(o.single);
    EXPECT_EQ(o.groupId, 10);
    EXPECT_TRUE(label->isHidden());
    EXPECT_TRUE(combo->isHidden());
}

TEST_F(CheckEntryGroupsTest, SeveralGroupsAreOfferedWithTheFirstSelected)
{
    ScopedScriptedPrompts prompts;
    prompts->strictMessages = true;
    label->setVisible(false);
    combo->setVisible(false);

    const Outcome o = check(101);
    EXPECT_TRUE(o.result);
    EXPECT_FALSE(o.single);
    // With several groups no id is chosen by the call, although the first entry is selected in the
    // combo box.
    EXPECT_EQ(o.groupId, -7);
    EXPECT_FALSE(label->isHidden());
    EXPECT_FALSE(combo->isHidden());
    // Both sizes are asserted, since the loop and the set below index these lists.
    ASSERT_EQ(o.groups.size(), 2);
    ASSERT_EQ(combo->count(), 2);
    // Combo row i has to stand for groups[i], so that a selected index leads to the right group.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(combo->itemText(i), o.groups[i].GroupName);
    EXPECT_EQ(combo->currentIndex(), 0);
    // Compared as a set, so the test does not depend on the order of the two groups.
    EXPECT_EQ((QSet<int>{o.groups[0].GroupID, o.groups[1].GroupID}), (QSet<int>{10, 30}));
}

TEST_F(CheckEntryGroupsTest, NoPostingGroupOrAFailingQueryWarnsAndRefuses)
{
    // The working case has to run first: the second pass closes the connection and nothing opens
    // it again.
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "failing query" : "no posting group");
        // Made anew in each pass, so that each one expects a single message of its own.
        ScopedScriptedPrompts prompts;
        if (broken)
            dm->IBConnection1->close();
        label->setVisible(false);
        combo->setVisible(false);

        // With a working database user 101 has groups: only the failure hides them.
        const Outcome o = check(broken ? 101 : 102);
        EXPECT_FALSE(o.result);
        EXPECT_FALSE(o.single);
        EXPECT_EQ(o.groupId, -7);
        EXPECT_TRUE(o.groups.isEmpty());
        // The first pass proves that the stale entry is cleared; in the second the box is already
        // empty, so it proves that nothing was added.
        EXPECT_EQ(combo->count(), 0);
        // A refusal still makes the combo box visible, empty as it is.
        EXPECT_FALSE(combo->isHidden());
        const auto messages = prompts->messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, WarningCaption);
        EXPECT_EQ(messages[0].text, NoGroupText);
        EXPECT_EQ(messages[0].icon, Prompts::Icon::Warning);
    }
}
