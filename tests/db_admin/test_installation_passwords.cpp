/*
 * Checks typed passwords against the installation's defaults, replaces them, and refuses every
 * check once the stored file is damaged. As long as no file exists, verify goes by the defaults;
 * change creates the file, and later checks follow it. The two kinds stay independent throughout,
 * so changing one must leave the other working.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "admin_fixture.h"
#include "platform/paths.h"
#include "services/installation_passwords.h"

namespace pw = installation_passwords;

// The maintenance password is the beginning of the supervisor one, so these cases also show that a
// matching start is not enough and that neither kind accepts the other's password.
TEST_F(AdminTest, InstalledPasswordsAreComparedExactly) {
    const struct {
        pw::Kind kind;
        const char* typed;
        bool accepted;
    } cases[] = {
        {pw::Kind::Supervisor, "qolt7w41BRAVE", true},
        {pw::Kind::Supervisor, "qolt7w41BRAVE ", false},
        {pw::Kind::Supervisor, "QOLT7W41BRAVE", false},
        {pw::Kind::Supervisor, "qolt7w41", false},
        {pw::Kind::Maintenance, "qolt7w41", true},
        {pw::Kind::Maintenance, " qolt7w41", false},
        {pw::Kind::Maintenance, "qolt7w41BRAVE", false},
        {pw::Kind::Maintenance, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(pw::verify(c.kind, QString::fromUtf8(c.typed)), c.accepted);
    }
    // Checking a password, whether accepted or not, must not create the file.
    EXPECT_FALSE(QFileInfo::exists(paths::installationPasswordsFile()));
}

TEST_F(AdminTest, ChangedPasswordLivesHashedBesideTheProviderFileOnly) {
    const QStringList storeBefore = snapshot();
    // Created before the first change so that the captured lines cover both.
    LogCapture log;
    pw::change(pw::Kind::Maintenance, "N3w-Maint pass");
    EXPECT_TRUE(pw::verify(pw::Kind::Maintenance, "N3w-Maint pass"));
    EXPECT_FALSE(pw::verify(pw::Kind::Maintenance, "qolt7w41"));
    EXPECT_TRUE(pw::verify(pw::Kind::Supervisor, "qolt7w41BRAVE"));  // the other one stays
    pw::change(pw::Kind::Supervisor, "Sup3r");
    EXPECT_TRUE(pw::verify(pw::Kind::Supervisor, "Sup3r"));
    // The second change must keep what the first one stored.
    EXPECT_TRUE(pw::verify(pw::Kind::Maintenance, "N3w-Maint pass"));

    const QString file = paths::installationPasswordsFile();
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(paths::providerFile()).absolutePath());
    const QByteArray bytes = fileBytes(file);
    EXPECT_FALSE(bytes.contains("N3w-Maint") || bytes.contains("Sup3r"));
    EXPECT_TRUE(bytes.contains("$scrypt$"));
    // The mask keeps the two read bits, and an empty result means that neither is set.
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    // Neither the store nor the log holds them.
    EXPECT_EQ(snapshot(), storeBefore);
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("N3w-Maint") || line.contains("Sup3r")) << line.toStdString();
    }
}

TEST_F(AdminTest, DamagedPasswordFileAcceptsNothing) {
    // Three sorts of damage: text that does not parse, JSON that is no object, and an object
    // holding a plain password where a hash belongs.
    for (const QByteArray& damaged : {QByteArray("{not json"), QByteArray("[]"),
                                      QByteArray(R"({"supervisor":"qolt7w41BRAVE"})")}) {
        SCOPED_TRACE(damaged.toStdString());
        writeFile(paths::installationPasswordsFile(), damaged);
        // Not the widely known default either: a damaged file fails every check loudly.
        EXPECT_THROW(pw::verify(pw::Kind::Supervisor, "qolt7w41BRAVE"), AppError);
        EXPECT_THROW(pw::verify(pw::Kind::Maintenance, "qolt7w41"), AppError);
        EXPECT_THROW(pw::change(pw::Kind::Maintenance, "x"), AppError);
        // The refused change must not replace the damaged file with a fresh one.
        EXPECT_EQ(fileBytes(paths::installationPasswordsFile()), damaged);
    }
}
