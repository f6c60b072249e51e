#pragma once

#include <QFrame>

class AppNotifier;
class ElidedLabel;
class BusyButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// One side of the connection screen: the engine choice, the SQLite path or the SQL Server
// fields (each side keeps its own), the side's state and its connect button. The object
// names of its parts start with "source" or "target".
class ConnectionPanel : public QFrame {
    Q_OBJECT

public:
    enum class Side { Source, Target };

    ConnectionPanel(AppNotifier& notifier, Side side, QWidget* parent = nullptr);

    bool isSqlite() const { return _isSqlite; }
    // Follows the side's state in the notifier.
    void redraw();

    QLineEdit* pathField() const { return _path; }
    QLineEdit* hostField() const { return _host; }
    QLineEdit* portField() const { return _port; }
    QLineEdit* databaseField() const { return _database; }
    QLineEdit* userField() const { return _user; }
    QLineEdit* passwordField() const { return _password; }
    BusyButton* connectButton() const { return _connect; }
    // The "Connected: ..." or error line; empty when neither shows.
    QString statusText() const;

private:
    void _setSqlite(bool sqlite);
    void _pickSqliteFile();
    void _testAndConnect();
    QString _name(const char* part) const;

    AppNotifier& _notifier;
    Side _side;
    bool _isSqlite = true;
    QButtonGroup* _chips;
    QPushButton* _sqliteChip;
    QPushButton* _serverChip;
    QStackedWidget* _forms;
    QLineEdit* _path;
    QLineEdit* _host;
    QLineEdit* _port;
    QLineEdit* _database;
    QLineEdit* _user;
    QLineEdit* _password;
    QWidget* _status;
    QLabel* _statusIcon;
    ElidedLabel* _statusText;
    BusyButton* _connect;
};
