#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class AppState;
class ElidedLabel;
class QCheckBox;
class QLabel;
class QPushButton;
class Spinner;

// The catalogue import page: the expected columns, the sample workbook, the file to import,
// whether to empty the catalogue first, and the outcome in a coloured status line. A section
// of the main navigation for managers, and the page the catalogue screen opens from its
// "Import Products" button (construct it with the state; it has no title bar of its own).
//
// An import started here goes on when the page is closed; its result is then dropped.
class UploadMenuScreen : public QWidget {
    Q_OBJECT

public:
    explicit UploadMenuScreen(AppState& state, QWidget* parent = nullptr);

    // The page's own state: the picked file, the status line, whether an import runs.
    const std::optional<QString>& pickedFilePath() const { return _pickedFilePath; }
    const QString& statusMessage() const { return _statusMessage; }
    bool isProcessing() const { return _isProcessing; }
    bool clearFirst() const;

    // Browse: the open-file dialog, limited to .xlsx.
    void _pickExcelFile();
    // Import: checks, asks before emptying the catalogue, then imports the picked file.
    void _processExcel();
    // Sample: the save-file dialog, then the sample workbook written there.
    void _downloadSample();

private:
    void _import();
    void _setStatus(const QString& message);
    void _setProcessing(bool processing);
    void _retranslate();
    void _refresh();

    AppState& _state;
    std::optional<QString> _pickedFilePath;
    std::optional<QString> _pickedFileName;
    QString _statusMessage;
    bool _isProcessing = false;
    bool _isSavingSample = false;

    QLabel* _title;
    QLabel* _formatHeading;
    QLabel* _formatText;
    QPushButton* _sampleButton;
    QLabel* _fileLabel;
    QWidget* _pickedRow;
    ElidedLabel* _pickedName;
    QPushButton* _browseButton;
    QCheckBox* _clearFirst;
    QLabel* _status;
    QPushButton* _importButton;
    Spinner* _spinner;
};
