/*
 * Opens a zip archive held in memory and unpacks its entries one at a time. The constructor gives
 * minizip callbacks over the byte buffer, then walks the directory once and indexes entry
 * positions under a normalised name. open() looks a name up there, jumps to the position and
 * returns a device whose reads pull unpacked bytes through the archive's one minizip handle. That
 * handle has a single current entry, so archive and device point at each other, and detach()
 * undoes both links before the handle moves on or closes.
 */
#include "zip_archive.h"

#include <unzip.h>

#include <cstring>

#include "xlsx_error.h"

namespace {

const QString kDamaged = QStringLiteral("The file is damaged or incomplete (%1).");

QString key(const QString& name) {
    QString k = name;
    k.replace(u'\\', u'/');
    while (k.startsWith(u'/')) k.remove(0, 1);
    return k.toLower();
}

}  // namespace

// The archive's bytes as minizip's "file": a read-only cursor over memory.
struct ZipArchive::Buffer {
    QByteArray bytes;
    quint64 pos = 0;

    static voidpf open(voidpf opaque, const void*, int mode) {
        if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
        auto* b = static_cast<Buffer*>(opaque);
        b->pos = 0;
        return b;
    }
    static uLong read(voidpf, voidpf stream, void* buf, uLong size) {
        auto* b = static_cast<Buffer*>(stream);
        const quint64 total = static_cast<quint64>(b->bytes.size());
        if (b->pos >= total) return 0;
        const quint64 n = std::min<quint64>(size, total - b->pos);
        std::memcpy(buf, b->bytes.constData() + b->pos, n);
        b->pos += n;
        return static_cast<uLong>(n);
    }
    static uLong write(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T tell(voidpf, voidpf stream) { return static_cast<Buffer*>(stream)->pos; }
    static long seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        auto* b = static_cast<Buffer*>(stream);
        const quint64 total = static_cast<quint64>(b->bytes.size());
        quint64 base = 0;
        switch (origin) {
            case ZLIB_FILEFUNC_SEEK_SET:
                base = 0;
                break;
            case ZLIB_FILEFUNC_SEEK_CUR:
                base = b->pos;
                break;
            case ZLIB_FILEFUNC_SEEK_END:
                base = total;
                break;
            default:
                return -1;
        }
        // Testing offset alone first keeps the sum from wrapping, since base is at most total too.
        // With 100 bytes and the cursor at 40, moving on by 60 lands on the end and is allowed; 61
        // is refused and leaves the cursor where it was.
        if (offset > total || base + offset > total) return -1;
        b->pos = base + offset;
        return 0;
    }
    static int close(voidpf, voidpf) { return 0; }
    static int error(voidpf, voidpf) { return 0; }
};

ZipEntryDevice::ZipEntryDevice(ZipArchive* archive, QString name, qint64 maxBytes)
    : _archive(archive), _name(std::move(name)), _maxBytes(maxBytes) {
    QIODevice::open(QIODevice::ReadOnly);
}

ZipEntryDevice::~ZipEntryDevice() {
    detach();
}

// Ends the entry in minizip (the archive is opening another one or going away).
void ZipEntryDevice::detach() {
    if (!_archive) return;
    // An entry read to its end was already closed in readData(), so only one given up early is
    // closed here, and the result is ignored.
    if (!_ended) unzCloseCurrentFile(_archive->_unz);
    if (_archive->_open == this) _archive->_open = nullptr;
    _archive = nullptr;
    _ended = true;
}

qint64 ZipEntryDevice::readData(char* data, qint64 maxSize) {
    // Tested before _ended because a checksum mismatch sets both flags and must go on giving -1,
    // not a plain end.
    if (_failed) return -1;
    if (_ended || maxSize <= 0) return 0;
    if (!_archive) return fail(QStringLiteral("the archive was closed"));
    // minizip takes an unsigned size and returns an int, so a 64-bit request is cut to at most 1
    // MiB a call.
    const unsigned chunk = static_cast<unsigned>(std::min<qint64>(maxSize, 1 << 20));
    const int n = unzReadCurrentFile(_archive->_unz, data, chunk);
    if (n < 0) return fail(kDamaged.arg(_name));
    if (n == 0) {
        _ended = true;
        // A checksum that does not match shows here.
        if (unzCloseCurrentFile(_archive->_unz) != UNZ_OK) return fail(kDamaged.arg(_name));
        return 0;
    }
    _count += n;
    // The bytes that cross the limit are already in data but are not reported. An entry of exactly
    // _maxBytes passes.
    if (_count > _maxBytes) {
        return fail(QStringLiteral("The workbook part %1 is larger than %2 MiB once unpacked.")
                        .arg(_name)
                        .arg(_maxBytes / (1024 * 1024)));
    }
    return n;
}

qint64 ZipEntryDevice::fail(const QString& message) {
    _failed = true;
    setErrorString(message);
    return -1;
}

ZipArchive::ZipArchive(QByteArray bytes) : _buffer(std::make_unique<Buffer>()) {
    _buffer->bytes = std::move(bytes);
    zlib_filefunc64_def funcs{};
    funcs.zopen64_file = &Buffer::open;
    funcs.zread_file = &Buffer::read;
    funcs.zwrite_file = &Buffer::write;
    funcs.ztell64_file = &Buffer::tell;
    funcs.zseek64_file = &Buffer::seek;
    funcs.zclose_file = &Buffer::close;
    funcs.zerror_file = &Buffer::error;
    // Reaches open(), which returns it as the stream for the other callbacks. The Buffer is on the
    // heap, so its address holds as long as _buffer does.
    funcs.opaque = _buffer.get();
    _unz = unzOpen2_64("", &funcs);
    if (!_unz) throw XlsxError(kDamaged.arg(QStringLiteral("no zip directory")));

    unz_global_info64 global{};
    if (unzGetGlobalInfo64(_unz, &global) != UNZ_OK) {
        // A constructor that throws gets no destructor call, so the refusals from here on close
        // the handle themselves.
        unzClose(_unz);
        throw XlsxError(kDamaged.arg(QStringLiteral("unreadable zip directory")));
    }
    if (global.number_entry > static_cast<ZPOS64_T>(kMaxEntries)) {
        unzClose(_unz);
        throw XlsxError(QStringLiteral("The file holds more than %1 parts.").arg(kMaxEntries));
    }
    int rc = unzGoToFirstFile(_unz);
    while (rc == UNZ_OK) {
        char name[1024];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(_unz, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            // Leaves rc at UNZ_OK, which the check after the loop takes as a failure: only a walk
            // that reached the end of the list is accepted.
            break;
        }
        unz64_file_pos pos{};
        unzGetFilePos64(_unz, &pos);
        const QString k = key(QString::fromUtf8(name));
        // When two names normalise alike, the first in the directory wins.
        if (!_entries.contains(k)) _entries.insert(k, {pos.pos_in_zip_directory, pos.num_of_file});
        rc = unzGoToNextFile(_unz);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        unzClose(_unz);
        throw XlsxError(kDamaged.arg(QStringLiteral("unreadable zip directory")));
    }
}

ZipArchive::~ZipArchive() {
    // Must come before unzClose(), since detach() still uses the handle. It also clears the
    // device's pointer back to this archive.
    if (_open) _open->detach();
    unzClose(_unz);
}

bool ZipArchive::contains(const QString& name) const {
    return _entries.contains(key(name));
}

std::unique_ptr<ZipEntryDevice> ZipArchive::open(const QString& name, qint64 maxBytes) {
    // Comes before the lookup, so the previous entry ends even when this call throws.
    if (_open) _open->detach();
    const auto it = _entries.constFind(key(name));
    if (it == _entries.constEnd()) {
        throw XlsxError(QStringLiteral("The workbook has no part %1.").arg(name));
    }
    unz64_file_pos pos{it->offset, it->number};
    unz_file_info64 info{};
    if (unzGoToFilePos64(_unz, &pos) != UNZ_OK ||
        unzGetCurrentFileInfo64(_unz, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        throw XlsxError(kDamaged.arg(name));
    }
    if (info.flag & 1u) {
        throw XlsxError(
            QStringLiteral("The workbook is encrypted; save it without a password and try again."));
    }
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
        throw XlsxError(QStringLiteral("The workbook part %1 is packed with compression method %2, "
                                       "which is not supported.")
                            .arg(name)
                            .arg(info.compression_method));
    }
    if (unzOpenCurrentFile(_unz) != UNZ_OK) throw XlsxError(kDamaged.arg(name));
    // The constructor is private and open to this class as a friend, which std::make_unique is
    // not. The caller owns the device; _open only points at it until detach().
    std::unique_ptr<ZipEntryDevice> device(new ZipEntryDevice(this, name, maxBytes));
    _open = device.get();
    return device;
}

QByteArray ZipArchive::read(const QString& name, qint64 maxBytes) {
    std::unique_ptr<ZipEntryDevice> device = open(name, maxBytes);
    QByteArray all;
    char chunk[65536];
    for (;;) {
        const qint64 n = device->read(chunk, sizeof chunk);
        if (n < 0) throw XlsxError(device->errorString());
        // Zero means minizip closed the entry without an error, checksum included. An empty entry
        // gives an empty array.
        if (n == 0) break;
        all.append(chunk, n);
    }
    return all;
}
