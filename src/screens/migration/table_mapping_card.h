#pragma once

#include <QFrame>
#include <QList>
#include <functional>
#include <optional>

#include "services/migration/db_engine.h"
#include "services/migration/migration_records.h"

class AppNotifier;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

// One table mapping of the mapping screen: a header that expands the card, and a table of
// the target's columns with their source column, conversion and default value. The columns
// are read (on the notifier's worker) at the first expansion and kept while the card lives;
// a failed read is tried again at the next expansion. Every edit hands a new mapping to
// `onMappingChanged`.
class TableMappingCard : public QFrame {
    Q_OBJECT

public:
    using OnMappingChanged = std::function<void(const TableMapping&)>;

    TableMappingCard(AppNotifier& notifier, const TableMapping& mapping,
                     OnMappingChanged onMappingChanged, QWidget* parent = nullptr);

    const TableMapping& mapping() const { return _mapping; }
    // Shows an edited mapping of the same tables, keeping what is being typed.
    void setMapping(const TableMapping& mapping);
    // The line under the header that tells of other mappings into the same target table;
    // an empty text hides it.
    void setSharedTargetNote(const QString& note);
    QString sharedTargetNote() const;

    bool isExpanded() const { return _isExpanded; }
    bool isLoading() const { return _isLoading; }
    const std::optional<QString>& loadError() const { return _loadError; }
    const QList<ColumnMetadata>& sourceColumns() const { return _sourceColumns; }
    const QList<ColumnMetadata>& targetColumns() const { return _targetColumns; }
    void _toggleExpanded();

    // The value a default typed into a column of `type` is stored as; none removes it.
    static std::optional<QVariant> defaultValueFor(const QString& text, const QString& type);
    // How a stored default shows in its field.
    static QString defaultText(const QVariant& value);

    // The widgets of the row of one target column (for tests), or nulls.
    struct RowWidgets {
        QComboBox* source = nullptr;
        QComboBox* transformation = nullptr;
        QLineEdit* defaultValue = nullptr;
    };
    RowWidgets row(const QString& targetColumn) const;

private:
    struct Row {
        ColumnMetadata column;
        QComboBox* source;
        QComboBox* transformation;
        QLineEdit* defaultValue;
    };
    void _loadColumns();
    void _buildRows();
    void _showValues();
    void _change(const TableMapping& next);

    AppNotifier& _notifier;
    TableMapping _mapping;
    OnMappingChanged _onMappingChanged;
    bool _isExpanded = false;
    bool _isLoading = false;
    QList<ColumnMetadata> _sourceColumns;
    QList<ColumnMetadata> _targetColumns;
    std::optional<QString> _loadError;

    QPushButton* _header;
    QLabel* _sharedNote;
    QLabel* _expandIcon;
    QWidget* _body;
    QStackedWidget* _pages;
    QLabel* _errorText;
    QWidget* _table;
    QList<Row> _rows;
};
