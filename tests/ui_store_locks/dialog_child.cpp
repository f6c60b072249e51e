// Holds the store open as the application does, lists the store's folder in every kind of file
// dialog the application opens, then, told so on its input, rings up one sale and prints its
// id. The lock test reads the store from outside meanwhile and kills this process at the end.
//
// Usage: ui_store_locks_child <documents folder>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/file_dialogs.h"
#include "platform/paths.h"
#include "services/database_helper.h"
#include "widgets/qt_file_dialogs.h"

namespace {

void sell(DatabaseHelper& h, double total) {
    const DateTime now = DateTime::now();
    Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), total / 1.05,
            total - total / 1.05, total, now, now);
    o.payment_method = QStringLiteral("Cash");
    o.cash_amount = total;
    o.items << OrderItem(1, QStringLiteral("Item 1"), total, 1.0, 1);
    std::printf("%lld\n", static_cast<long long>(h.insertOrder(o)));
    std::fflush(stdout);
}

// Opens one dialog on `folder`, lets it list the folder (names, icons, types), then cancels it.
void listIn(QWidget* window, const std::function<void(QObject*)>& open) {
    open(window);
    QFileDialog* dialog = nullptr;
    static_cast<void>(
        QTest::qWaitFor([&] { return (dialog = window->findChild<QFileDialog*>()) != nullptr; }));
    if (!dialog) throw std::runtime_error("no dialog opened");
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (model) {
        bool loaded = false;
        QObject guard;  // ends the connection with this scope
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &guard, [&] { loaded = true; });
        static_cast<void>(QTest::qWaitFor([&] { return loaded; }, 5000));
        // What the view asks for every entry, as the window paints it.
        const QModelIndex root = model->index(model->rootPath());
        for (int r = 0; r < model->rowCount(root); ++r) {
            for (int c = 0; c < model->columnCount(root); ++c) {
                const QModelIndex i = model->index(r, c, root);
                model->data(i, Qt::DisplayRole);
                model->data(i, Qt::DecorationRole);
            }
        }
    }
    QTest::qWait(1000);  // the model's gatherer thread
    dialog->reject();
    static_cast<void>(
        QTest::qWaitFor([&] { return window->findChild<QFileDialog*>() == nullptr; }, 2000));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <documents folder>\n", argv[0]);
        return 2;
    }
    paths::setDocumentsDirForTesting(QString::fromLocal8Bit(argv[1]));
    setFileDialogs(makeQtFileDialogs());
    try {
        DatabaseHelper::loadDbConfig();
        DatabaseHelper& h = DatabaseHelper::instance();
        sell(h, 10.0);  // the store is open, its log holds a sale
        const QString folder = QFileInfo(paths::databaseFile()).absolutePath();

        QWidget window;
        window.resize(900, 600);
        window.show();
        const auto done = [](const FileChoice&) {};
        const QList<FileFilter> databases = {{QStringLiteral("Database"), {"db"}}};
        const QList<FileFilter> images = {{QStringLiteral("Images"), {"png", "jpg"}}};
        const QList<FileFilter> workbooks = {{QStringLiteral("Excel"), {"xlsx"}}};
        const QList<FileFilter> anything = {};
        for (const QList<FileFilter>& filters : {databases, images, workbooks, anything}) {
            listIn(&window, [&](QObject* context) {
                fileDialogs()->openFile({QStringLiteral("Open"), filters, folder}, context, done);
            });
            listIn(&window, [&](QObject* context) {
                fileDialogs()->saveFile(
                    {QStringLiteral("Save"), QStringLiteral("report.xlsx"), filters, {}, folder},
                    context, done);
            });
        }
        listIn(&window, [&](QObject* context) {
            fileDialogs()->chooseFolder({QStringLiteral("Folder"), folder}, context, done);
        });
        std::printf("listed\n");
        std::fflush(stdout);

        std::string line;
        if (!std::getline(std::cin, line)) return 0;
        sell(h, 20.0);
        // Waits to be killed, as the till would go on.
        QTest::qWait(60000);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dialog child: %s\n", e.what());
        return 1;
    }
    return 0;
}
