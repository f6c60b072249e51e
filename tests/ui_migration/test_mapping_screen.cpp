// The mapping screen through its widgets: cards and their column tables, the preparation
// switches and the start of the run.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "models/qt_printers.h"
#include "screens/migration/mapping_screen.h"
#include "screens/migration/migration_screen.h"
#include "screens/migration/table_mapping_card.h"
#include "sql_server_double.h"
#include "support/screenshot.h"
#include "tds_fixture.h"
#include "tool_fixture.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"
#include "widgets/toggle_switch.h"

namespace {

using Side = ConnectionPanel::Side;

// The source and target differ on purpose. The source lists its columns in another order and has
// no "active", so a target column without a counterpart exists. The two product rows and the tag
// "x" are what later tests look for after a run.
const char* kSource =
    "CREATE TABLE products (id INTEGER PRIMARY KEY, qty INTEGER, price REAL, note TEXT,"
    " flag INTEGER);"
    "INSERT INTO products VALUES (1, 3, 2.5, 'a', 1), (2, 4, 1.25, 'b', 0);"
    "CREATE TABLE tags (id INTEGER PRIMARY KEY, name TEXT);"
    "INSERT INTO tags VALUES (1, 'x');";
// The declared types matter: INTEGER, DECIMAL, BIT, BOOLEAN and TEXT each drive how a typed
// default is stored. Only qty is NOT NULL, which gives exactly one required mark. The tag with id
// 7 shares no key with the source, so after a run it can only be missing if the target was wiped.
const char* kTarget =
    "CREATE TABLE products (id INTEGER PRIMARY KEY, qty INTEGER NOT NULL, price DECIMAL(10,2),"
    " flag BIT, active BOOLEAN, note TEXT);"
    "CREATE TABLE tags (id INTEGER PRIMARY KEY, name TEXT);"
    "INSERT INTO tags VALUES (7, 'kept');";

// Drives the mapping screen inside the whole tool. A test first calls openSmall() or
// openMapping(), which sets the screen; card() and mapping() then look up the same index, one in
// the screen's cards and one in the notifier's mappings, so what is shown can be compared with
// what is stored.
class MappingScreenTest : public ToolTest {
protected:
    // Both sides connected through the connection screen and mapped.
    void openMapping(const QString& source, const QString& target) {
        // Both sides have to be connected before Analyze is pressed, as the mappings are made from
        // the tables of the two. Depth 2 means the mapping screen lies on top of the connection
        // screen.
        openTool();
        connectFile(Side::Source, source);
        connectFile(Side::Target, target);
        click("analyzeButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return tool->depth() == 2; }));
        screen = qobject_cast<MappingScreen*>(tool->currentScreen());
        // A failed ASSERT inside a helper leaves only the helper, not the test. The test goes on
        // with screen still null, so look at the first failure reported.
        ASSERT_NE(screen, nullptr);
    }
    void openSmall() {
        src = path("s.db");
        dst = path("t.db");
        // The files are filled before the tool opens them. Their paths stay in src and dst so that
        // a test can read the files again after a run.
        execSql(src, kSource);
        execSql(dst, kTarget);
        openMapping(src, dst);
        ASSERT_EQ(notifier().mappings.size(), 2);
    }
    // Finds the first mapping into the target table, or -1. When two sources share a target, the
    // later one can't be reached by name and has to be taken by its position.
    int indexOf(const QString& target) const {
        for (int i = 0; i < notifier().mappings.size(); ++i) {
            if (notifier().mappings[i].targetTable == target) return i;
        }
        return -1;
    }
    // QList::value() gives a null pointer for the index -1, so an unmapped table yields no card.
    TableMappingCard* card(const QString& target) { return screen->cards().value(indexOf(target)); }
    // The table must be mapped, as the index is used unchecked. The result refers into the
    // notifier's live list: call this again after an edit, or take a copy to compare against
    // later.
    const TableMapping& mapping(const QString& target) {
        return notifier().mappings[indexOf(target)];
    }
    // Clicks the header, which toggles the card: on an open card this closes it. The wait covers
    // the column load that opening starts; it ends on a failed load as well, so callers check
    // loadError() themselves.
    void expand(TableMappingCard* c) {
        QTest::mouseClick(c->findChild<QPushButton*>("mappingCardHeader"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c->isLoading(); }));
    }
    // Chooses an entry as the keyboard does, which reports each step as the user's choice.
    static void choose(QComboBox* combo, const QString& text) {
        // findText() gives -1 for an entry that is not in the list, which would otherwise pass as
        // no key presses at all.
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setFocus();
        // Home goes to entry 0, then one Down is sent per index. For "price" in the source list of
        // products (index 3) the choice passes through "id" and "qty" on its way, and the mapping
        // is edited at each stop.
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), text);
    }
    // Empties the field with one Backspace over the selection, then types key by key, so "42" is
    // seen as "", "4" and "42". With an empty text only the Backspace happens, which is how a
    // default is cleared.
    static void retype(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Null until the mapping screen is open; the SQL Server test sets it itself, as it does not go
    // through openMapping().
    MappingScreen* screen = nullptr;
    QString src, dst;
};

TEST_F(MappingScreenTest, ACardShowsTheTargetColumnsAndEditsItsMapping) {
    openSmall();
    TableMappingCard* products = card("products");
    EXPECT_FALSE(products->isExpanded());
    expand(products);
    ASSERT_FALSE(products->loadError()) << products->loadError()->toStdString();
    QStringList names;
    for (const ColumnMetadata& c : products->targetColumns()) names << c.name;
    // The rows follow the target's column order: note comes last here although it is fourth in the
    // source.
    EXPECT_EQ(names, QStringList({"id", "qty", "price", "flag", "active", "note"}));
    EXPECT_EQ(products->findChildren<QLabel*>("pkBadge").size(), 1);
    EXPECT_EQ(products->findChildren<QLabel*>("requiredMark").size(), 1);  // qty NOT NULL

    QComboBox* note = products->row("note").source;
    QStringList items;
    for (int i = 0; i < note->count(); ++i) items << note->itemText(i);
    // The choices are the source's columns in the source's own order, behind the skip entry.
    // "active" is missing because only the target has it.
    EXPECT_EQ(items, QStringList({"[Skip / None]", "id", "qty", "price", "note", "flag"}));
    EXPECT_EQ(note->currentText(), "note");
    saveScreenshot(tool, "migration_mapping");

    // A mapped source column the source does not have shows as skipped.
    FieldMap fields = mapping("products").fieldMappings;
    // The fields are edited in a copy and handed back through updateMapping(), which is what makes
    // the card refresh.
    fields.set("note", "gone");
    notifier().updateMapping(indexOf("products"), mapping("products").copyWith(fields));
    EXPECT_EQ(note->currentText(), "[Skip / None]");
    // Showing the skip entry must not count as the user's choice. The stored mapping keeps "gone"
    // until somebody picks another entry.
    EXPECT_EQ(mapping("products").fieldMappings.value("note"), "gone");

    choose(products->row("note").source, "price");
    EXPECT_EQ(mapping("products").fieldMappings.value("note"), "price");
    choose(products->row("note").source, "[Skip / None]");
    // Skipping removes the entry instead of storing an empty column name, so contains() is the
    // test for a mapped column.
    EXPECT_FALSE(mapping("products").fieldMappings.contains("note"));

    QComboBox* conversion = products->row("qty").transformation;
    EXPECT_EQ(conversion->currentText(), "Direct / None");
    choose(conversion, "String to Numeric");
    // The label and the stored key differ: "String to Numeric" is kept as "StringToNum". "Direct /
    // None" has no key of its own and is the absence of an entry, as the next choice shows.
    EXPECT_EQ(mapping("products").typeTransformations.value("qty"), "StringToNum");
    choose(conversion, "Direct / None");
    EXPECT_FALSE(mapping("products").typeTransformations.contains("qty"));
    // The other card was neither touched nor loaded.
    EXPECT_FALSE(card("tags")->isExpanded());
    // Columns are loaded when a card is first opened, so a closed card has none.
    EXPECT_TRUE(card("tags")->targetColumns().isEmpty());
}

// The tool's looks come from kit properties: renaming every object of the screen (as a test
// may) changes nothing that is drawn.
TEST_F(MappingScreenTest, TheLooksDoNotHangOnObjectNames) {
    openSmall();
    TableMappingCard* products = card("products");
    expand(products);
    // The labels are looked up by name now, because after the renaming findChild() could no longer
    // find them.
    QLabel* key = products->findChild<QLabel*>("pkBadge");
    QLabel* required = products->findChild<QLabel*>("requiredMark");
    QLabel* type = products->findChild<QLabel*>("columnType");
    ASSERT_TRUE(key && required && type);
    const QImage before = tool->grab().toImage();

    renameEveryObject(tool);
    // A style rule that selects by object name would stop matching after the renaming and show up
    // as a pixel difference between the two images.
    const QImage after = tool->grab().toImage();
    EXPECT_EQ(after, before);
    // A key column's tag, a required column's mark and a column's type, as the theme has them.
    EXPECT_EQ(key->font().pointSizeF(), 8.5);
    EXPECT_TRUE(key->font().bold());
    EXPECT_EQ(key->palette().color(QPalette::WindowText).rgb(), Theme::background().rgb());
    EXPECT_EQ(required->palette().color(QPalette::WindowText).rgb(), Theme::error().rgb());
    EXPECT_TRUE(required->font().bold());
    EXPECT_EQ(type->font().pointSizeF(), 8.5);
    // rgba() compares the alpha as well; the rgb() comparisons above leave it out.
    EXPECT_EQ(type->palette().color(QPalette::WindowText).rgba(), Theme::ink(150).rgba());
}

TEST_F(MappingScreenTest, ADefaultIsStoredByTheColumnsType) {
    openSmall();
    TableMappingCard* products = card("products");
    expand(products);
    // The cases run in order on the same card, so a case starts from what the one before left in
    // that column. Text that does not fit a number column is kept as text ("4x"), and a whole
    // number in a DECIMAL column is kept as an integer ("7"). In the BIT and BOOLEAN columns
    // "TRUE", "True" and "1" give true, while "yes", "0" and "1.0" give false. Blank input leaves
    // no entry.
    const struct {
        const char* column;
        QString typed;
        QVariant stored;  // invalid: no entry
    } cases[] = {
        {"qty", "42", QVariant(qint64(42))},
        {"qty", "4x", QVariant("4x")},
        {"price", "12.5", QVariant(12.5)},
        {"price", "7", QVariant(qint64(7))},
        {"flag", "TRUE", QVariant(true)},
        {"flag", "True", QVariant(true)},
        {"flag", "1", QVariant(true)},
        {"active", "yes", QVariant(false)},
        {"active", "0", QVariant(false)},
        {"active", "1.0", QVariant(false)},
        {"note", " as typed ", QVariant(" as typed ")},
        {"qty", "   ", QVariant()},
        {"qty", "", QVariant()},
    };
    for (const auto& c : cases) {
        QLineEdit* edit = products->row(c.column).defaultValue;
        EXPECT_EQ(edit->placeholderText(), "Default...");
        retype(edit, c.typed);
        // find() gives a null pointer when the column has no default, which keeps "no entry" apart
        // from a stored value.
        const QVariant* stored = mapping("products").defaultValues.find(c.column);
        if (!c.stored.isValid()) {
            EXPECT_EQ(stored, nullptr) << c.column << " '" << c.typed.toStdString() << "'";
            // For blank input only the missing entry is checked, not the text left in the field.
            continue;
        }
        ASSERT_NE(stored, nullptr) << c.column << " " << c.typed.toStdString();
        // The types are compared separately because QVariant equality converts between numbers: 7
        // as an integer equals 7.0 as a double, so the next check alone would not notice the wrong
        // type.
        EXPECT_EQ(stored->typeId(), c.stored.typeId()) << c.column << " " << c.typed.toStdString();
        EXPECT_EQ(*stored, c.stored) << c.column << " " << c.typed.toStdString();
        // What is typed stays as typed, the cursor at its end.
        EXPECT_EQ(edit->text(), c.typed);
        EXPECT_EQ(edit->cursorPosition(), c.typed.size());
    }
    // Typing on through a value that reads back differently keeps the text.
    QLineEdit* price = products->row("price").defaultValue;
    // The stored value becomes 12.5, which would be written back as "12.5". If the card refreshed
    // the field from the stored value after each key, the last zero would be lost, and the point
    // in "12." could go before the 5 arrives.
    retype(price, "12.50");
    EXPECT_EQ(price->text(), "12.50");
    EXPECT_EQ(*mapping("products").defaultValues.find("price"), QVariant(12.5));

    // Re-run Auto-Map discards every edit.
    click("rerunAutoMap");
    // The edit is read below through the pointer taken before, so the check relies on the re-run
    // refreshing the rows in place.
    waitIdle();
    EXPECT_FALSE(mapping("products").defaultValues.contains("price"));
    EXPECT_EQ(price->text(), "");
}

TEST_F(MappingScreenTest, AFailedColumnLoadShowsInItsCardAndIsTriedAgain) {
    openSmall();
    // The source is disconnected before the card is first opened, so it is the card's own column
    // load that fails.
    notifier().sourceEngine->disconnect();  // the worker is idle
    TableMappingCard* products = card("products");
    expand(products);
    ASSERT_TRUE(products->loadError().has_value());
    auto* error = products->findChild<QLabel*>("mappingLoadError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "Error loading column metadata: " + *products->loadError());
    // The failure belongs to the one card; the other has not tried to load and shows nothing.
    EXPECT_FALSE(card("tags")->findChild<QLabel*>("mappingLoadError")->isVisible());
    // The column list serves editing only, so a card that could not load it does not hold back the
    // run.
    EXPECT_TRUE(find<BusyButton>("executeMigration")->isEnabled());

    notifier().sourceEngine->connect();
    // A load is tried again on opening, and the card is still open from the failed attempt. It
    // therefore takes two clicks: one to close it and one to open it and load.
    expand(products);  // collapse
    expand(products);
    EXPECT_FALSE(products->loadError().has_value());
    EXPECT_EQ(products->targetColumns().size(), 6);
    // The same label is used again and hidden, so an old message does not stay beside the loaded
    // columns.
    EXPECT_FALSE(error->isVisible());
}

TEST_F(MappingScreenTest, TheSwitchesAreExclusive) {
    openSmall();
    auto* clean = find<ToggleSwitch>("cleanCopySwitch");
    auto* wipe = find<ToggleSwitch>("wipeSwitch");
    // A SQLite target shows the switches and hides the count of mappings; a SQL Server target does
    // the reverse.
    EXPECT_TRUE(clean->isVisible());
    EXPECT_FALSE(find<QLabel>("mappingCount")->isVisible());
    // Each row gives the switch to press and the state expected after it, building on the row
    // before. From clean copy on, pressing wipe moves the choice over, pressing clean moves it
    // back, and pressing clean again leaves both off. Both off is allowed; both on is not.
    const struct {
        ToggleSwitch* pressed;
        bool clean, wipe;
    } steps[] = {{wipe, false, true},
                 {clean, true, false},
                 {clean, false, false},
                 {wipe, false, true},
                 {wipe, false, false}};
    EXPECT_TRUE(clean->isChecked());
    EXPECT_FALSE(wipe->isChecked());
    for (const auto& s : steps) {
        QTest::mouseClick(s.pressed, Qt::LeftButton);
        // The notifier and the two switches are checked together, as the switch that was not
        // pressed has to follow too.
        EXPECT_EQ(notifier().useCleanCopy(), s.clean);
        EXPECT_EQ(notifier().clearTargetDb(), s.wipe);
        EXPECT_EQ(clean->isChecked(), s.clean);
        EXPECT_EQ(wipe->isChecked(), s.wipe);
    }
}

TEST_F(MappingScreenTest, ASqlServerTargetShowsTheCountOfMappings) {
    SqlServerDouble db;
    // The schema exists before a client connects, so that Analyze finds tables to map. The double
    // is declared before the server and so outlives it, which matters because the server answers
    // through the double's handler.
    db.createStoreSchema();
    tdsfixture::TdsServer server({}, db.handler());
    src = path("s.db");
    execSql(src,
            "CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT);"
            "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, price REAL);"
            "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT);");
    openTool();
    // The server's CA file has to be in the options before Connect is pressed, in time for the
    // connection that needs it.
    notifier().mssqlOptions.extraRootsFile = server.caFile();
    connectFile(Side::Source, src);
    ConnectionPanel* target = panel(Side::Target);
    // The chip switches the panel to its SQL Server form before the port and database are filled
    // in.
    click("targetSqlServerChip");
    target->portField()->setText(QString::number(server.port()));
    target->databaseField()->setText("velka_pos");
    QTest::mouseClick(target->connectButton(), Qt::LeftButton);
    waitIdle();
    // A failed connection leaves no engine, and the panel's status text then gives the reason in
    // the test's output.
    ASSERT_NE(notifier().targetEngine, nullptr) << target->statusText().toStdString();
    click("analyzeButton");
    WAIT_UNTIL(tool->depth() == 2);
    screen = qobject_cast<MappingScreen*>(tool->currentScreen());
    // One mapping for each of the three source tables, the same number the label shows.
    EXPECT_EQ(notifier().mappings.size(), 3);
    EXPECT_EQ(find<QLabel>("mappingCount")->text(), "3 Table Mappings Configured");
    EXPECT_TRUE(find<QLabel>("mappingCount")->isVisible());
    EXPECT_FALSE(find<ToggleSwitch>("cleanCopySwitch")->isVisible());
    EXPECT_FALSE(find<ToggleSwitch>("wipeSwitch")->isVisible());
    saveScreenshot(tool, "migration_mapping_sql_server");
}

TEST_F(MappingScreenTest, ExecuteOpensTheProgressScreenOnceTheCopyIsPrepared) {
    openSmall();
    auto* execute = find<BusyButton>("executeMigration");
    QTest::mouseClick(execute, Qt::LeftButton);
    // Read straight after the click, with no waiting in between, so the button must turn busy
    // within the press itself. That is what makes the second press harmless.
    EXPECT_TRUE(execute->isBusy());
    QTest::mouseClick(execute, Qt::LeftButton);  // a second press starts nothing
    const auto service = [&] { return notifier().migrationService; };
    WAIT_UNTIL(tool->depth() == 3);
    EXPECT_NE(qobject_cast<MigrationScreen*>(tool->currentScreen()), nullptr);
    // The copy lies beside the target, with "_migrated" added to its base name, and exists by the
    // time the progress screen is up.
    EXPECT_TRUE(QFile::exists(path("t_migrated.db")));
    // Kept to compare after the run: had the second press started another run, the notifier would
    // hold a different service.
    const auto first = service();
    waitForRunEnd();
    EXPECT_EQ(service(), first);
    EXPECT_FALSE(notifier().progress->error);
}

TEST_F(MappingScreenTest, AWipeIsConfirmedFirst) {
    openSmall();
    // Turning the wipe on turns the clean copy off, so this run writes into t.db itself.
    QTest::mouseClick(find<ToggleSwitch>("wipeSwitch"), Qt::LeftButton);
    click("executeMigration");
    auto* confirm = tool->findChild<ConfirmDialog*>("wipeConfirmation");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->titleLabel()->text(), "Wipe target DB before migration");
    confirm->reject();
    // Waits until the rejected dialog is really gone. Otherwise the lookup after the next press
    // could find the old one.
    WAIT_UNTIL(tool->findChild<ConfirmDialog*>() == nullptr);
    EXPECT_FALSE(notifier().isMigrating);
    // No service has been made, so declining leaves nothing half started.
    EXPECT_EQ(notifier().migrationService, nullptr);
    EXPECT_EQ(tool->depth(), 2);

    click("executeMigration");
    confirm = tool->findChild<ConfirmDialog*>("wipeConfirmation");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    WAIT_UNTIL(tool->depth() == 3);
    WAIT_UNTIL(tool->findChild<ConfirmDialog*>() == nullptr);
    waitForRunEnd();
    // The target is opened afresh after the run has ended, and read-only, so looking at the result
    // can't alter it.
    SqliteEngine written(dst, SqliteEngine::Access::ReadOnly);
    written.connect();
    // The target's own row went with the wipe; the source's came in.
    const Rows tags = written.fetchRecords("tags");
    ASSERT_EQ(tags.size(), 1);
    EXPECT_EQ(tags.front().value(u"name"), "x");
}

TEST_F(MappingScreenTest, TheSourceAsItsOwnTargetIsRefused) {
    src = path("s.db");
    execSql(src, kSource);
    // The same file on both sides: its tables map onto themselves, which is harmless only as long
    // as the run writes elsewhere.
    openMapping(src, src);
    QTest::mouseClick(find<ToggleSwitch>("cleanCopySwitch"), Qt::LeftButton);  // both off
    // The bytes are taken before the first attempt and compared after the refusals and again after
    // the permitted run.
    const QByteArray before = fileBytes(src);
    click("executeMigration");
    WAIT_UNTIL(MessageBar::currentText(tool) == "Source and target are the same database.");
    EXPECT_EQ(tool->depth(), 2);
    EXPECT_FALSE(notifier().isMigrating);

    // Through the wipe's confirmation the refusal is the dialog's line.
    QTest::mouseClick(find<ToggleSwitch>("wipeSwitch"), Qt::LeftButton);
    click("executeMigration");
    auto* confirm = tool->findChild<ConfirmDialog*>("wipeConfirmation");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    // The refusal comes after the confirmation, so the dialog stays open to show it and the test
    // has to close it.
    WAIT_UNTIL(confirm->errorText() == "Source and target are the same database.");
    confirm->reject();
    EXPECT_EQ(tool->depth(), 2);
    EXPECT_EQ(fileBytes(src), before);

    // A clean copy of the source is allowed.
    QTest::mouseClick(find<ToggleSwitch>("cleanCopySwitch"), Qt::LeftButton);
    // Now the run writes to a separate file, so the source is only read and its bytes stay the
    // same.
    click("executeMigration");
    WAIT_UNTIL(tool->depth() == 3);
    waitForRunEnd();
    EXPECT_EQ(fileBytes(src), before);
}

// Two source tables mapped into one target table: each card and the list say so before the
// run, and the run then says how many rows it did not migrate.
TEST_F(MappingScreenTest, TwoSourcesIntoOneTargetArePlainToSee) {
    src = path("s.db");
    dst = path("t.db");
    execSql(src,
            "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT);"
            "INSERT INTO items VALUES (1, 'a'), (2, 'b');"
            "CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT);"
            "INSERT INTO item VALUES (1, 'c'), (2, 'd'), (3, 'e');"
            "CREATE TABLE tags (id INTEGER PRIMARY KEY, name TEXT);");
    // The target has no table "item", so that source table is matched to "items" as well.
    execSql(dst,
            "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT);"
            "CREATE TABLE tags (id INTEGER PRIMARY KEY, name TEXT);");
    openMapping(src, dst);
    ASSERT_EQ(notifier().mappings.size(), 3);
    QStringList pairs;
    for (const TableMapping& m : notifier().mappings) pairs << m.sourceTable + ">" + m.targetTable;
    // The order decides the outcome: the first mapping into a table is the one that runs, so items
    // has to stand before item.
    ASSERT_EQ(pairs, QStringList({"items>items", "item>items", "tags>tags"}));
    // The cards are taken by position, because a lookup of "items" would find only the first of
    // the two.
    const QList<TableMappingCard*>& cards = screen->cards();
    EXPECT_EQ(cards[0]->sharedTargetNote(),
              "Also mapped into items: item. Only this first mapping is run; the rows of the "
              "others will not be migrated.");
    EXPECT_EQ(cards[1]->sharedTargetNote(),
              "Not run: items is filled from items, the first mapping into it. The rows of item "
              "will not be migrated.");
    EXPECT_EQ(cards[2]->sharedTargetNote(), "");
    EXPECT_TRUE(cards[0]->findChild<QLabel*>("sharedTargetNote")->isVisible());
    EXPECT_FALSE(cards[2]->findChild<QLabel*>("sharedTargetNote")->isVisible());
    auto* banner = find<QLabel>("sharedTargetsBanner");
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(),
              "2 source tables are mapped into items (items, item). Only the first mapping into "
              "a table is run.");
    saveScreenshot(tool, "migration_mapping_shared_target");

    click("executeMigration");
    WAIT_UNTIL(tool->depth() == 3);
    waitForRunEnd();
    // Three mappings, but item is not run and is left out of the total, so two tables make 100%.
    EXPECT_EQ(find<QLabel>("overallFigure")->text(), "2 of 2 Tables Complete (100%)");
    // The three rows are those of item (c, d and e). Both rows of items arrive, and tags is empty.
    EXPECT_EQ(find<QLabel>("runOutcome")->text(),
              "Completed with warnings: 3 source rows were not migrated. The validation summary "
              "in the console names each table.");
    saveScreenshot(tool, "migration_progress_with_warnings");
}

TEST_F(MappingScreenTest, TheWheelOverAClosedDropDownChangesNothing) {
    openSmall();
    TableMappingCard* products = card("products");
    expand(products);
    // A copy, not a reference: mapping() refers into the live list, and comparing that with itself
    // would prove nothing.
    const TableMapping before = mapping("products");
    for (QComboBox* combo : {products->row("note").source, products->row("qty").transformation}) {
        const QString shown = combo->currentText();
        // StrongFocus accepts Tab and click but not the wheel, so scrolling past does not move the
        // focus into the drop-down either.
        EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);
        // Down, up, down: if the drop-down did react, the first two would cancel out and the third
        // leave it one entry off, which the check after the loop would catch.
        for (const int delta : {-120, 120, -120}) {
            const QPoint at = combo->rect().center();
            QWheelEvent e(at, combo->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent() delivers at once, so the event can be examined right after. Events start
            // out accepted, so the drop-down has to ignore this one explicitly for it to reach the
            // list.
            QApplication::sendEvent(combo, &e);
            EXPECT_FALSE(e.isAccepted());  // left to the list of cards
        }
        EXPECT_EQ(combo->currentText(), shown);
    }
    EXPECT_EQ(mapping("products"), before);
}

TEST_F(MappingScreenTest, AnEarlierCleanCopyIsReplacedOnlyWhenConfirmed) {
    openSmall();
    const QString copy = path("t_migrated.db");
    // The table "earlier" is in neither the source nor the target, so its presence tells whether
    // the old file is still there.
    execSql(copy, "CREATE TABLE earlier (id INTEGER); INSERT INTO earlier VALUES (1);");
    const QByteArray earlier = fileBytes(copy);
    click("executeMigration");
    auto* confirm = tool->findChild<ConfirmDialog*>("replaceCopyConfirmation");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->titleLabel()->text(), "Create brand new database file");
    EXPECT_EQ(confirm->findChild<QLabel*>("confirmText")->text(),
              "t_migrated.db is already there from an earlier migration. It will be replaced by "
              "a new copy of t.db, and what it holds now will be lost.");
    saveScreenshot(tool, "migration_replace_copy");
    confirm->reject();
    // As with the wipe, the old dialog must be gone before the next one is looked up by the same
    // name.
    WAIT_UNTIL(tool->findChild<ConfirmDialog*>() == nullptr);
    EXPECT_FALSE(notifier().isMigrating);
    EXPECT_EQ(tool->depth(), 2);
    EXPECT_EQ(fileBytes(copy), earlier);

    click("executeMigration");
    confirm = tool->findChild<ConfirmDialog*>("replaceCopyConfirmation");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    WAIT_UNTIL(tool->depth() == 3);
    waitForRunEnd();
    EXPECT_FALSE(notifier().progress->error);
    SqliteEngine written(copy, SqliteEngine::Access::ReadOnly);
    written.connect();
    // The new copy starts from t.db and does not add to the old file, so nothing of the earlier
    // one may remain. The two products come from the source, as the target had none.
    EXPECT_FALSE(written.getTables().contains("earlier"));
    EXPECT_EQ(written.getRecordCount("products"), 2);
}

}  // namespace
