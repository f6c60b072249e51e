#pragma once

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <memory>

class ZipEntryDevice;

// A zip archive read from memory (minizip over our own in-memory file functions). Only
// stored and deflated entries can be opened; encrypted entries and other methods are refused
// with an XlsxError. Entry names are matched without regard to case, as the package format
// asks. One entry is open at a time.
class ZipArchive {
public:
    // Throws XlsxError when `bytes` is not a readable zip archive.
    explicit ZipArchive(QByteArray bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool contains(const QString& name) const;
    // A sequential device over the unpacked bytes of `name`. Reading fails (read() gives -1
    // and errorString() says why) when the entry unpacks to more than `maxBytes`, when its
    // data is damaged or when its checksum does not match; the count is taken while
    // unpacking, not from the entry's header. Throws XlsxError when the entry is missing,
    // encrypted or packed with another method. Opening another entry ends this one.
    std::unique_ptr<ZipEntryDevice> open(const QString& name, qint64 maxBytes);
    // The whole entry, within `maxBytes`; throws XlsxError on any failure.
    QByteArray read(const QString& name, qint64 maxBytes);

    // The most entries an archive may list.
    static constexpr int kMaxEntries = 100000;

private:
    friend class ZipEntryDevice;
    struct Buffer;

    std::unique_ptr<Buffer> _buffer;
    void* _unz = nullptr;
    struct Position {
        quint64 offset = 0;
        quint64 number = 0;
    };
    QHash<QString, Position> _entries;  // lower-cased name -> position in the directory
    ZipEntryDevice* _open = nullptr;
};

// The unpacked bytes of one entry of a ZipArchive, read in sequence. Must not outlive it.
class ZipEntryDevice final : public QIODevice {
public:
    ~ZipEntryDevice() override;
    bool isSequential() const override { return true; }
    bool atEnd() const override { return _ended && QIODevice::atEnd(); }
    // True once a read failed; errorString() then says why.
    bool failed() const { return _failed; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    friend class ZipArchive;
    ZipEntryDevice(ZipArchive* archive, QString name, qint64 maxBytes);
    void detach();
    qint64 fail(const QString& message);

    ZipArchive* _archive;
    QString _name;
    qint64 _maxBytes;
    qint64 _count = 0;
    bool _ended = false;
    bool _failed = false;
};
