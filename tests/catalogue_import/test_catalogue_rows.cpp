// How a sheet becomes import rows: header words, fixed positions, blank and unreadable cells.
#include <gtest/gtest.h>

#include "import_fixture.h"
#include "services/catalogue_import.h"

namespace {

// Builds a sheet as a reader would deliver it. "" gives a cell that is present but empty, while
// "<absent>" gives no cell at all, and the cells after it keep their column numbers.
XlsxSheet sheetOf(const QList<QStringList>& rows) {
    XlsxSheet sheet;
    for (int r = 0; r < rows.size(); ++r) {
        XlsxRow row;
        // The index counts from 0 and CatalogueRow::sheetRow from 1, so the row at index 1 is
        // reported as row 2.
        row.index = r;
        for (int c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c] != u"<absent>") row.cells << XlsxCell{c, rows[r][c]};
        }
        // A row without cells is dropped, yet later rows keep their own index, which leaves a gap
        // in the numbering.
        if (!row.cells.isEmpty()) sheet.rows << row;
    }
    return sheet;
}

// Row 2 is the default because it is the first data row below a header. Fields not set here stay
// absent, which is what a blank or missing column must give.
CatalogueRow named(const QString& name, int sheetRow = 2) {
    CatalogueRow r;
    r.name = name;
    r.sheetRow = sheetRow;
    return r;
}

}  // namespace

// Each case pairs one header with one data row and compares the whole row, so a column taken for
// the wrong field shows up as well as one that is missed.
TEST(CatalogueRows, HeaderWordsChooseTheColumnsInTheirOrder) {
    struct Case {
        const char* what;
        QStringList header;
        QStringList data;
        CatalogueRow want;
    };
    CatalogueRow costAndPrice = named("Tea");
    costAndPrice.cost = 1.5;
    costAndPrice.price = 3.0;
    CatalogueRow category = named("Cola");
    category.category = "Drinks";
    CatalogueRow addons = named("Pizza");
    // "Cheese; ;Olives;" gives two names: the blank part in the middle and the empty one at the
    // end are dropped.
    addons.addons = QStringList{"Cheese", "Olives"};
    CatalogueRow rightmost = named("Milk");
    // With two "Price" columns holding 4 and 9, the one further right is kept.
    rightmost.price = 9.0;
    CatalogueRow sample = named("Fresh Apple / تفاح طازج");
    sample.barcode = "6901";
    sample.price = 8.0;
    sample.cost = 3.5;
    sample.stock = 50.0;
    sample.category = "Fruits & Veggies";
    sample.weighted = true;
    const Case cases[] = {
        // Cost words come before price words, and the later "Selling Price" is the price.
        {"cost price",
         {"Item Name", "Cost Price", "Selling Price"},
         {"Tea", "1.5", "3"},
         costAndPrice},
        {"category name", {"Category Name", "Name"}, {"Drinks", "Cola"}, category},
        {"arabic category name", {"اسم الفئة", "الاسم"}, {"Drinks", "Cola"}, category},
        {"add-ons", {"Name", "Add-ons"}, {"Pizza", "Cheese; ;Olives;"}, addons},
        {"add-on", {"name", "add-on"}, {"Pizza", "Cheese;Olives"}, addons},
        {"arabic add-ons", {"الاسم", "إضافات"}, {"Pizza", "Cheese;Olives"}, addons},
        {"rightmost wins", {"Name", "Price", "Price"}, {"Milk", "4", "9"}, rightmost},
        {"the sample's header",
         {"Barcode / باركود", "Item Name / اسم المنتج", "Price / السعر", "Cost / التكلفة",
          "Current Stock / المخزون الحالي", "Category / الفئة", "Is Weight Item / ميزان (1/0)"},
         {"6901", "Fresh Apple / تفاح طازج", "8", "3.5", "50", "Fruits & Veggies", "1"},
         sample},
        {"arabic words",
         {"باركود", "اسم المنتج", "سعر البيع", "سعر الشراء", "الرصيد", "التصنيف", "وزن"},
         {"6901", "Fresh Apple / تفاح طازج", "8", "3.5", "50", "Fruits & Veggies", "TRUE"},
         sample},
    };
    for (const Case& c : cases) {
        const QList<CatalogueRow> rows = catalogueRows(sheetOf({c.header, c.data}));
        // Stops before front() is called on an empty list and names the case that failed.
        ASSERT_EQ(rows.size(), 1) << c.what;
        EXPECT_EQ(rows.front(), c.want) << c.what;
    }
}

// With no known word in the first row, the columns are read as barcode, name, price, cost, stock,
// category and weight. The third cell of that row decides whether it is data or a header.
TEST(CatalogueRows, WithoutHeaderWordsTheFixedOrderServes) {
    const QStringList data = {"123", "Tea", "12.5", "7", "3", "Drinks", "0"};
    CatalogueRow tea = named("Tea", 1);
    tea.barcode = "123";
    tea.price = 12.5;
    tea.cost = 7.0;
    tea.stock = 3.0;
    tea.category = "Drinks";
    tea.weighted = false;
    CatalogueRow tea2 = tea;
    tea2.sheetRow = 2;

    // A first row whose third cell is a number is data too.
    EXPECT_EQ(catalogueRows(sheetOf({data, data})), QList<CatalogueRow>({tea, tea2}));
    // A word there, or fewer than three cells, makes it a header that is skipped.
    EXPECT_EQ(catalogueRows(sheetOf({{"code", "what", "how much"}, data})),
              QList<CatalogueRow>({tea2}));
    EXPECT_EQ(catalogueRows(sheetOf({{"1", "2"}, data})), QList<CatalogueRow>({tea2}));
    // "inf" does not count as a number here, so the first row is skipped as a header would be.
    EXPECT_EQ(catalogueRows(sheetOf({{"1", "2", "inf"}, data})), QList<CatalogueRow>({tea2}));
    // Fewer than two rows: nothing.
    EXPECT_TRUE(catalogueRows(sheetOf({data})).isEmpty());
    EXPECT_TRUE(catalogueRows(XlsxSheet{}).isEmpty());
}

TEST(CatalogueRows, BlankCellsAreAbsentAndUnreadableNumbersAreRefusedNamingTheirCell) {
    const QStringList header = {"Barcode", "Name", "Price", "Cost", "Stock", "Category", "Weight"};
    // Sheet rows 2 and 5 are the ones that come back: row 3 has no name and row 4 has no cells.
    const QList<CatalogueRow> rows = catalogueRows(sheetOf({
        header,
        {"  ", " Tea ", "", "<absent>", " ", "  ", ""},
        {"9", "", "1", "1", "1", "x", "1"},    // no name: left out
        {"<absent>", "<absent>", "<absent>"},  // nothing at all
        {"7", "Salt", "1e2", "-2", "3", "Dry", "true"},
    }));
    // Only the name is set, without its spaces; empty, blank and absent cells all leave their
    // field unset rather than 0 or "".
    CatalogueRow tea = named("Tea", 2);
    CatalogueRow salt = named("Salt", 5);
    salt.barcode = "7";
    // Exponents are read, so "1e2" is 100, and a cost of -2 is kept as it stands.
    salt.price = 100.0;
    salt.cost = -2.0;
    salt.stock = 3.0;
    salt.category = "Dry";
    salt.weighted = true;
    EXPECT_EQ(rows, QList<CatalogueRow>({tea, salt}));

    // Stored as 0, an unreadable price would put the item on sale for nothing.
    const struct {
        // Besides plain words, these sheets hold texts that some number parsers accept: "inf",
        // "nan", the hexadecimal "0x10" and a decimal comma. Each is refused with its row and
        // column letter.
        QList<QStringList> sheet;
        const char* message;
    } bad[] = {
        {{header, {"1", "Rice", "abc", "1", "1"}},
         "Row 2, column C (Price): \"abc\" is not a number; nothing was imported"},
        {{header, {"1", "Tea", "2"}, {"2", "Rice", "3", "inf"}},
         "Row 3, column D (Cost): \"inf\" is not a number"},
        {{header, {"1", "Rice", "3", "1", "nan"}},
         "Row 2, column E (Stock): \"nan\" is not a number"},
        {{header, {"1", "Rice", "3", "1", "0x10"}},
         "Row 2, column E (Stock): \"0x10\" is not a number"},
        // Without a header the column has only its letter.
        {{{"1", "Tea", "2"}, {"2", "Rice", "2,50"}}, "Row 2, column C: \"2,50\" is not a number"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.message);
        // Stays empty if nothing is thrown, and an empty text cannot start with the expected
        // message, so a missing exception fails the test too.
        QString message;
        try {
            catalogueRows(sheetOf(b.sheet));
        } catch (const AppError& e) {
            message = e.message();
        }
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(b.message))) << message.toStdString();
    }
}
