/*
 * Edits one table mapping as rows of widgets, one row to a target column. Expanding the card
 * starts the column read, whose result fills the two column lists, builds the rows and then shows
 * the mapping in them. From there an edit copies one of the mapping's three maps, changes a single
 * entry and goes through `_change` to the owner's callback, while `setMapping` brings a mapping
 * back into the widgets. Writing to the widgets raises none of the signals the edit handlers
 * listen to, so the exchange does not loop.
 */
#include "table_mapping_card.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "migration_ui.h"
#include "state/app_notifier.h"
#include "state/future_utils.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

namespace {

// The item with this text carries an empty value, and the handlers go by that emptiness, not by
// the text.
const QString kSkip = QStringLiteral("[Skip / None]");

// The conversions a column can take: shown text, value.
const QList<std::pair<QString, QString>>& transformations() {
    static const QList<std::pair<QString, QString>> list = {
        {QStringLiteral("Direct / None"), QStringLiteral("None")},
        {QStringLiteral("String date to ISO"), QStringLiteral("StringToIsoDateTime")},
        {QStringLiteral("Int booleans to Bit"), QStringLiteral("IntToBoolBit")},
        {QStringLiteral("Bit/Bool to Int"), QStringLiteral("BoolToInt")},
        {QStringLiteral("String to Numeric"), QStringLiteral("StringToNum")},
    };
    return list;
}

// Relative widths of the four columns: 2 : 2 : 2 : 1.5.
constexpr int kStretch[] = {4, 4, 4, 3};

// Shows a choice without signals, since here the card writes to the widget and the user has chosen
// nothing.
void setIndexQuietly(QComboBox* combo, int index) {
    if (combo->currentIndex() == index) return;
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
}

// The type counts too: by number alone the integer 5 equals the decimal 5.0, but as defaults they
// are stored differently.
bool sameValue(const QVariant& a, const QVariant& b) {
    return a.typeId() == b.typeId() && a == b;
}

}  // namespace

// Builds the card collapsed and without rows, as those need the columns. `_mapping` is the card's
// own copy, replaced as a whole by each edit.
TableMappingCard::TableMappingCard(AppNotifier& notifier, const TableMapping& mapping,
                                   OnMappingChanged onMappingChanged, QWidget* parent)
    : QFrame(parent),
      _notifier(notifier),
      _mapping(mapping),
      _onMappingChanged(std::move(onMappingChanged)) {
    setObjectName(QStringLiteral("tableMappingCard"));
    Kit::setCardKind(this, Kit::CardKind::Section);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _header = new QPushButton(this);
    _header->setObjectName(QStringLiteral("mappingCardHeader"));
    Kit::setCardKind(_header, Kit::CardKind::Header);
    _header->setCursor(Qt::PointingHandCursor);
    // A push button takes its size hint from its own text and icon, not from the labels laid out
    // in it, so the height is given here.
    _header->setMinimumHeight(52);
    auto* row = new QHBoxLayout(_header);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    auto icon = [](Icon i, const QColor& color) {
        auto* l = new QLabel;
        l->setPixmap(Icons::pixmap(i, color, 20));
        return l;
    };
    row->addWidget(icon(Icon::Table, Theme::primary()));
    row->addWidget(
        Kit::label(mapping.sourceTable, Kit::TextRole::Bold, QStringLiteral("mappingSourceTable")));
    row->addWidget(icon(Icon::ArrowForward, Theme::dimmedText()));
    row->addWidget(
        Kit::label(mapping.targetTable, Kit::TextRole::Bold, QStringLiteral("mappingTargetTable")));
    row->addStretch();
    _expandIcon = icon(Icon::ExpandMore, Theme::ink());
    row->addWidget(_expandIcon);
    connect(_header, &QPushButton::clicked, this, &TableMappingCard::_toggleExpanded);
    column->addWidget(_header);
    _sharedNote = Kit::label({}, Kit::TextRole::Plain, QStringLiteral("sharedTargetNote"), this);
    Kit::setTone(_sharedNote, Kit::Tone::Warning);
    _sharedNote->setWordWrap(true);
    _sharedNote->setContentsMargins(16, 0, 16, 10);
    _sharedNote->hide();
    column->addWidget(_sharedNote);

    _body = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(_body);
    bodyColumn->setContentsMargins(16, 0, 16, 16);
    bodyColumn->addWidget(Kit::divider(QStringLiteral("sectionDivider"), _body));
    _pages = new QStackedWidget(_body);
    auto* loading = new QWidget;
    auto* loadingRow = new QHBoxLayout(loading);
    loadingRow->addWidget(new Spinner(Theme::primary(), 28), 0, Qt::AlignCenter);
    // Pages are later chosen by index, so the order in which they are added matters: 0 is the
    // spinner, 1 the error, 2 the table.
    _pages->addWidget(loading);
    auto* failed = new QWidget;
    auto* failedRow = new QHBoxLayout(failed);
    failedRow->addWidget(icon(Icon::ErrorCircle, Theme::error()), 0, Qt::AlignTop);
    _errorText = Kit::label({}, Kit::TextRole::Error, QStringLiteral("mappingLoadError"));
    failedRow->addWidget(_errorText, 1);
    _pages->addWidget(failed);
    _table = new QWidget;
    _pages->addWidget(_table);
    bodyColumn->addWidget(_pages);
    _body->hide();
    column->addWidget(_body);
}

void TableMappingCard::_toggleExpanded() {
    _isExpanded = !_isExpanded;
    _expandIcon->setPixmap(
        Icons::pixmap(_isExpanded ? Icon::ExpandLess : Icon::ExpandMore, Theme::ink(), 20));
    _body->setVisible(_isExpanded);
    // The source list is empty before the first read, after a failed one, and when no source
    // columns were found; in each case expanding reads again. Otherwise the rows built earlier are
    // simply shown once more.
    if (_isExpanded && _sourceColumns.isEmpty()) _loadColumns();
}

void TableMappingCard::_loadColumns() {
    // Collapsing and expanding again during a read leads back here, and one read is enough.
    if (_isLoading) return;
    _isLoading = true;
    _loadError.reset();
    _pages->setCurrentIndex(0);
    // The result is handled even if the card has been collapsed meanwhile; it then fills the
    // hidden pages, ready for the next expansion.
    onFinished(_notifier.loadColumns(_mapping.sourceTable, _mapping.targetTable), this,
               [this](QFuture<MappingColumns> f) {
                   _isLoading = false;
                   const MappingColumns loaded = f.result();
                   if (loaded.error) {
                       // The lists stay as they were, so the next expansion tries again.
                       _loadError = loaded.error;
                       _errorText->setText(QStringLiteral("Error loading column metadata: ") +
                                           *loaded.error);
                       _pages->setCurrentIndex(1);
                       return;
                   }
                   _sourceColumns = loaded.source;
                   _targetColumns = loaded.target;
                   // The rows are built from the two lists just stored, and before their page is
                   // shown.
                   _buildRows();
                   _pages->setCurrentIndex(2);
               });
}

// Replaces whatever rows an earlier read left. `_rows` points at the deleted widgets, so it is
// cleared before new ones are added.
void TableMappingCard::_buildRows() {
    // A widget can hold only one layout, and deleting it leaves the widgets it arranged, which go
    // in the next step.
    delete _table->layout();
    // Direct children only: deleting them takes their own children along, and a list that held
    // those too would delete them twice.
    qDeleteAll(_table->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    _rows.clear();
    auto* grid = new QGridLayout(_table);
    grid->setContentsMargins(0, 12, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    const QStringList headings = {
        QStringLiteral("Target Column"), QStringLiteral("Source Column (Mapping)"),
        QStringLiteral("Type Transformation"), QStringLiteral("Default Value")};
    for (int c = 0; c < 4; ++c) {
        grid->addWidget(Kit::label(headings[c], Kit::TextRole::Caption, {}, _table), 0, c);
        grid->setColumnStretch(c, kStretch[c]);
    }
    // Row 0 holds the headings.
    int r = 1;
    for (const ColumnMetadata& target : _targetColumns) {
        auto* name = new QWidget(_table);
        auto* nameColumn = new QVBoxLayout(name);
        nameColumn->setContentsMargins(0, 0, 0, 0);
        nameColumn->setSpacing(2);
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(6);
        nameRow->addWidget(Kit::label(target.name, Kit::TextRole::Bold));
        if (target.isPrimaryKey) {
            nameRow->addWidget(
                Kit::label(QStringLiteral("PK"), Kit::TextRole::Tag, QStringLiteral("pkBadge")));
        }
        // The star is only a mark: a column that refuses null can still be left without a source
        // here.
        if (!target.isNullable) {
            QLabel* required = Kit::label(QStringLiteral("*"), Kit::TextRole::Bold,
                                          QStringLiteral("requiredMark"));
            Kit::setTone(required, Kit::Tone::Red);
            nameRow->addWidget(required);
        }
        nameRow->addStretch();
        nameColumn->addLayout(nameRow);
        nameColumn->addWidget(
            Kit::label(target.type, Kit::TextRole::Fine, QStringLiteral("columnType")));
        grid->addWidget(name, r, 0);

        auto* source = new migration_ui::DropDown(_table);
        source->setObjectName(QStringLiteral("sourceColumn_") + target.name);
        // The skip entry has to be item 0, since `_showValues` falls back to that index.
        source->addItem(kSkip, QString());
        // The name serves as both text and value, so a stored source column is found again by its
        // value.
        for (const ColumnMetadata& c : _sourceColumns) source->addItem(c.name, c.name);
        grid->addWidget(source, r, 1);

        auto* conversion = new migration_ui::DropDown(_table);
        conversion->setObjectName(QStringLiteral("transformation_") + target.name);
        for (const auto& [text, value] : transformations()) conversion->addItem(text, value);
        grid->addWidget(conversion, r, 2);

        auto* fixed = new QLineEdit(_table);
        fixed->setObjectName(QStringLiteral("defaultValue_") + target.name);
        fixed->setPlaceholderText(QStringLiteral("Default..."));
        grid->addWidget(fixed, r, 3);

        // The handlers run long after this loop, so they hold the column's name and type as
        // copies.
        const QString column = target.name;
        // `activated` comes only from a choice by the user, not from an index set in code.
        connect(source, &QComboBox::activated, this, [this, column, source](int index) {
            FieldMap fields = _mapping.fieldMappings;
            const QString chosen = source->itemData(index).toString();
            if (chosen.isEmpty()) {
                // Skipping is stored as a missing entry, not as an empty name.
                fields.remove(column);
            } else {
                fields.set(column, chosen);
            }
            _change(_mapping.copyWith(fields));
        });
        connect(conversion, &QComboBox::activated, this, [this, column, conversion](int index) {
            FieldMap conversions = _mapping.typeTransformations;
            const QString chosen = conversion->itemData(index).toString();
            // "None" is never stored from here: a column without an entry counts as copied
            // directly, and `_showValues` reads it back that way.
            if (chosen == u"None") {
                conversions.remove(column);
            } else {
                conversions.set(column, chosen);
            }
            _change(_mapping.copyWith(std::nullopt, std::nullopt, conversions));
        });
        const QString type = target.type;
        // Runs at each keystroke, so typing 12 into an INT column hands over 1 and then 12.
        // `textEdited` stays silent when the text is set in code.
        connect(fixed, &QLineEdit::textEdited, this, [this, column, type](const QString& text) {
            DefaultMap defaults = _mapping.defaultValues;
            if (const std::optional<QVariant> value = defaultValueFor(text, type)) {
                defaults.set(column, *value);
            } else {
                // An emptied field, or one with only spaces, drops the default altogether.
                defaults.remove(column);
            }
            _change(_mapping.copyWith(std::nullopt, defaults));
        });
        _rows << Row{target, source, conversion, fixed};
        ++r;
    }
    // New widgets stand at their first items and empty texts until the mapping is written into
    // them.
    _showValues();
}

// Brings the widgets in line with `_mapping`, touching only those that differ. Before the columns
// are read there are no rows, and this does nothing.
void TableMappingCard::_showValues() {
    for (const Row& row : std::as_const(_rows)) {
        const QString name = row.column.name;
        // A source column that is not in the list gives -1 and shows as skipped, while the mapping
        // itself keeps its entry.
        const int source = row.source->findData(_mapping.fieldMappings.value(name));
        setIndexQuietly(row.source,
                        _mapping.fieldMappings.contains(name) && source > 0 ? source : 0);
        const int conversion = row.transformation->findData(
            _mapping.typeTransformations.value(name, QStringLiteral("None")));
        // A conversion that is not in the list shows as the first entry, "Direct / None".
        setIndexQuietly(row.transformation, qMax(0, conversion));
        // What is being typed stays as typed while it stands for the stored value.
        const QVariant* stored = _mapping.defaultValues.find(name);
        const std::optional<QVariant> typed =
            defaultValueFor(row.defaultValue->text(), row.column.type);
        // Compares values, not texts: with 1.5 stored, a typed "1.50" stays, so the cursor and the
        // unfinished text survive the owner's answer to an edit. Without a stored default, only a
        // blank field counts as the same.
        const bool same = stored ? typed && sameValue(*typed, *stored) : !typed;
        if (!same) row.defaultValue->setText(stored ? defaultText(*stored) : QString());
    }
}

// Does not call the callback, so the owner can use it from within that callback.
void TableMappingCard::setMapping(const TableMapping& mapping) {
    _mapping = mapping;
    _showValues();
}

void TableMappingCard::setSharedTargetNote(const QString& note) {
    _sharedNote->setText(note);
    _sharedNote->setVisible(!note.isEmpty());
}

QString TableMappingCard::sharedTargetNote() const {
    return _sharedNote->text();
}

// The card keeps the new mapping before telling the owner, because the next edit in any row starts
// from `_mapping` and would otherwise lose this one.
void TableMappingCard::_change(const TableMapping& next) {
    _mapping = next;
    if (_onMappingChanged) _onMappingChanged(next);
}

// The name must match exactly, and nothing is found until the columns have been read.
TableMappingCard::RowWidgets TableMappingCard::row(const QString& targetColumn) const {
    for (const Row& r : _rows) {
        if (r.column.name == targetColumn) return {r.source, r.transformation, r.defaultValue};
    }
    return {};
}

// Picks the stored type from the column type's name, in any case and by part of it, so "bigint"
// and "DECIMAL(10,2)" both take numbers. The number test comes first, then the one for booleans;
// other types keep the text as typed, with its spaces.
std::optional<QVariant> TableMappingCard::defaultValueFor(const QString& text,
                                                          const QString& type) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QString upper = type.toUpper();
    if (upper.contains(u"INT") || upper.contains(u"DEC")) {
        static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        // Plain digits with an optional sign become an integer: "42" is stored as 42, while "4.2"
        // goes on to the decimal step.
        if (integer.match(trimmed).hasMatch()) {
            const qint64 n = trimmed.toLongLong(&ok);
            if (ok) return QVariant(n);
        }
        // Also reached by whole numbers too large for 64 bits: "99999999999999999999" is stored as
        // the decimal 1e20.
        const double d = trimmed.toDouble(&ok);
        // "inf" and "nan" parse as decimals too, but are kept as text.
        if (ok && std::isfinite(d)) return QVariant(d);
        return QVariant(text);
    }
    if (upper.contains(u"BIT") || upper.contains(u"BOOL")) {
        // Text that is neither "true", in any case, nor "1" is stored as false, not refused.
        return QVariant(text.toLower() == u"true" || text == u"1");
    }
    return QVariant(text);
}

// The counterpart of `defaultValueFor`: what it returns for a number or a boolean is meant to be
// read back as the same type.
QString TableMappingCard::defaultText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QMetaType::Double:
        case QMetaType::Float: {
            // A decimal keeps its point, so it reads apart from an integer default.
            const double d = value.toDouble();
            // The shortest form that still reads back as the same number, so 0.1 shows as 0.1
            // without trailing digits.
            QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
            // 5.0 comes out as "5" and becomes "5.0"; read back as "5" it would turn into an
            // integer. Text with an exponent, such as "1e+20", already reads as a decimal, and
            // infinities take no suffix.
            if (std::isfinite(d) && !text.contains(u'.') && !text.contains(u'e')) text += ".0";
            return text;
        }
        default:
            return value.toString();
    }
}
