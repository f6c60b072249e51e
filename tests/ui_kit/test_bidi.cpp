// Text beside Arabic: the runs the kit isolates, and the order digits come out in when labels,
// buttons, table cells and the message bar draw them in a right-to-left window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <functional>

#include "support/ui_window.h"
#include "widgets/bidi.h"
#include "widgets/data_table.h"
#include "widgets/message_bar.h"

namespace {

const QString kPhone = QStringLiteral("الهاتف");
const QString kSaved = QStringLiteral("تم الحفظ");

// The isolate and its pop written as "[" and "]", the left-to-right and right-to-left marks as
// ">" and "<", so the cases read.
QString shown(const QString& marked) {
    return QString(marked)
        .replace(QChar(0x2066), u'[')
        .replace(QChar(0x2069), u']')
        .replace(QChar(0x200E), u'>')
        .replace(QChar(0x200F), u'<');
}

// Where the character at `index` of `text` is drawn: the mean column of the pixels that change
// when only that character is replaced (by one of the same width in a monospaced font).
double drawnAt(QWidget* widget, const std::function<void(const QString&)>& show,
               const QString& text, qsizetype index) {
    const auto grab = [&](const QString& t) {
        show(t);
        QCoreApplication::processEvents();
        return widget->grab().toImage();
    };
    QString other = text;
    const QChar c = text.at(index);
    other[index] = c.isDigit() ? (c == u'8' ? u'3' : u'8')
                   : c == u'ت' ? QChar(u'ب')
                   : c == u'!' ? QChar(u'?')
                               : (c == u'X' ? QChar(u'O') : QChar(u'X'));
    const QImage a = grab(text);
    const QImage b = grab(other);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                sum += x;
                ++n;
            }
        }
    }
    EXPECT_GT(n, 0) << "nothing drawn for index " << index;
    return n ? sum / n : -1;
}

QFont mono() {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPointSize(14);
    return f;
}

// A right-to-left window, as the Arabic interface is.
struct ArabicWindow {
    ArabicWindow() {
        ui::applyTheme();
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(640, 160);
        layout = new QVBoxLayout(&window);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    QVBoxLayout* layout;
};

// The drawn columns of `indexes` of `text`, left to right as they should read.
std::vector<double> columns(QWidget* w, const std::function<void(const QString&)>& show,
                            const QString& text, const std::vector<qsizetype>& indexes) {
    std::vector<double> out;
    for (qsizetype i : indexes) out.push_back(drawnAt(w, show, text, i));
    return out;
}

void expectLeftToRight(const std::vector<double>& xs, const QString& text) {
    for (size_t i = 1; i < xs.size(); ++i) {
        EXPECT_LT(xs[i - 1], xs[i]) << text.toStdString() << " at " << i;
    }
}

}  // namespace

TEST(Bidi, IsolatesTheLatinAndNumericRuns) {
    const auto rtl = Qt::RightToLeft;
    const auto ltr = Qt::LeftToRight;
    const struct {
        QString text;
        Qt::LayoutDirection direction;
        QString marked;
    } cases[] = {
        // A phone after an Arabic caption; its digits would follow the Arabic otherwise.
        {kPhone + ": 050-1234567", rtl, kPhone + ": [050-1234567]"},
        {kPhone + ": 050-1234567", ltr, kPhone + ": [050-1234567]"},
        // A line of Latin and digits under an Arabic name: each line on its own.
        // Each line after the first starts with a mark of the paragraph's direction.
        {"محمد\n2026-12-27 05:08 | Paid: 50.0", rtl, "محمد\n<[2026-12-27 05:08 | Paid: 50.0]"},
        {"Fill the fields / املأ الخانات\nChoose one / اختر", ltr,
         "[Fill the fields] / املأ الخانات\n>[Choose one] / اختر"},
        // The sign stays before the number, the currency after it.
        {"-18.00 AED", rtl, "[-18.00 AED]"},
        {"الرصيد -18.00 AED", rtl, "الرصيد [-18.00 AED]"},
        {"108.00 AED", rtl, "[108.00 AED]"},
        // Sentence marks go with their sentence, separators stay outside.
        {"Purchase logged successfully! / " + kSaved, rtl,
         "[Purchase logged successfully!] / " + kSaved},
        {"Total Bill / إجمالي الفاتورة:", ltr, "[Total Bill] / إجمالي الفاتورة:"},
        // ... but a run inside an Arabic sentence leaves the sentence its full stop.
        {"يترك -200.00 AED. هل تريد المتابعة؟", rtl, "يترك [-200.00 AED]. هل تريد المتابعة؟"},
        {"تم الدفع 50 AED.", rtl, "تم الدفع [50 AED]."},
        // Brackets and quotes the run opens and closes go with it, others stay outside.
        {"حساب (50.0 AED)", rtl, "حساب [(50.0 AED)]"},
        {"محمد (مورد 50 AED)", rtl, "محمد (مورد [50 AED])"},
        {"Supplier 'محمد' added", rtl, "[Supplier] 'محمد' [added]"},
        {"مورد 'Gulf Packaging' جديد", rtl, "مورد ['Gulf Packaging'] جديد"},
        {"Save && Select / حفظ واختيار", ltr, "[Save && Select] / حفظ واختيار"},
        {"الفاتورة #12", rtl, "الفاتورة [#12]"},
        // Arabic-Indic digits keep their order too.
        {"الهاتف ٠٥٠-١٢٣", rtl, "الهاتف [٠٥٠-١٢٣]"},
        // Nothing to do: Latin in a left-to-right line, Arabic alone, marks already set.
        {"108.00 AED", ltr, "108.00 AED"},
        {kSaved, rtl, kSaved},
        {"", rtl, ""},
        {"Sales History / سجل المبيعات \u2066(1)\u2069", rtl, "Sales History / سجل المبيعات [(1)]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(Bidi::isolateRuns(c.text, c.direction)).toStdString(),
                  c.marked.toStdString())
            << c.text.toStdString();
    }
}

TEST(Bidi, LabelsAndButtonsDrawDigitsInTheirOrderRightToLeft) {
    ArabicWindow w;
    auto* label = new QLabel;
    auto* wrapped = new QLabel;
    wrapped->setWordWrap(true);
    auto* button = new QPushButton;
    for (QWidget* x : std::initializer_list<QWidget*>{label, wrapped, button}) {
        x->setFont(mono());
        w.layout->addWidget(x);
    }
    const auto setLabel = [label](const QString& t) { label->setText(t); };
    const auto setWrapped = [wrapped](const QString& t) { wrapped->setText(t); };
    const auto setButton = [button](const QString& t) { button->setText(t); };

    // "050-1234567" after an Arabic caption, not "1234567-050".
    const QString phone = kPhone + ": 050-1234567";
    expectLeftToRight(columns(label, setLabel, phone, {8, 9, 10, 12, 13, 18}), phone);
    expectLeftToRight(columns(wrapped, setWrapped, phone, {8, 10, 12, 18}), phone);
    // ... and the caption stays on the right of it.
    EXPECT_GT(drawnAt(label, setLabel, phone, 4), drawnAt(label, setLabel, phone, 18));

    // A date and time under an Arabic name: "2026-12-27 05:08", not "05:08 27-12-2026".
    const QString dated = QStringLiteral("محمد 2026-12-27 05:08");
    expectLeftToRight(columns(label, setLabel, dated, {5, 10, 13, 16, 20}), dated);

    // A balance: the sign before the digits, the currency after them.
    const QString owed = QStringLiteral("الرصيد -18.00 AED");
    expectLeftToRight(columns(label, setLabel, owed, {7, 8, 12, 14, 16}), owed);

    // A button's Latin text in a right-to-left window: "Pay 108.00 AED", not "AED 108.00 Pay".
    const QString pay = QStringLiteral("Pay 108.00 AED");
    expectLeftToRight(columns(button, setButton, pay, {0, 4, 6, 9, 11}), pay);
}

TEST(Bidi, TableCellsAndTheMessageBarKeepTheirRunsRightToLeft) {
    ArabicWindow w;
    QString cell;
    auto* table = new DataTable;
    table->setColumns(
        {TableColumn::textColumn(QStringLiteral("Supplier"), 300, [&cell](int) { return cell; })});
    table->setRowHeight(72);
    table->view()->setFont(mono());
    table->resetRows(1);
    w.layout->addWidget(table);
    w.window.resize(640, 240);
    const auto setCell = [&](const QString& t) {
        cell = t;
        table->refreshRows();
    };
    // A supplier with an Arabic name: the phone of its second line reads as typed.
    const QString supplier = QStringLiteral("مؤسسة النور\n050-1234567 | No Address");
    expectLeftToRight(columns(table->view()->viewport(), setCell, supplier, {12, 14, 16, 22}),
                      supplier);
    // What the table's owner reads is the text it gave.
    EXPECT_EQ(table->cellText(0, 0), cell);

    // A mixed message reads right to left in the Arabic window: the English sentence, its "!"
    // at its end, then the Arabic.
    const QString message = "Purchase logged successfully! / " + kSaved;
    QWidget* bar = nullptr;
    const auto setBar = [&](const QString& t) {
        MessageBar::show(&w.window, t);
        bar = w.window.findChild<QWidget*>(QStringLiteral("MessageBar"));
        if (auto* text = bar->findChild<QLabel*>()) text->setFont(mono());
    };
    setBar(message);
    ASSERT_NE(bar, nullptr);
    const qsizetype bang = message.indexOf(u'!');
    const std::vector<double> xs =
        columns(bar, setBar, message, {message.indexOf(u'ت'), 0, bang - 1, bang});
    expectLeftToRight(xs, message);
    setBar(message);
    EXPECT_EQ(MessageBar::currentText(&w.window).toStdString(), message.toStdString());

    // In a left-to-right window each line of a two-line message starts with its English.
    w.window.setLayoutDirection(Qt::LeftToRight);
    const QString twoLines =
        "Please fill all mandatory fields / الرجاء ملء جميع الخانات\n"
        "Choose the supplier from the list / اختر المورد من القائمة";
    const qsizetype second = twoLines.indexOf(u'\n') + 1;
    expectLeftToRight(columns(bar, setBar, twoLines, {0, twoLines.indexOf(u'ت')}), twoLines);
    expectLeftToRight(columns(bar, setBar, twoLines, {second, twoLines.indexOf(u'ت', second)}),
                      twoLines);
}
