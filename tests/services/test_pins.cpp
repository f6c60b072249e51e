/*
 * Checks that PINs are stored as salted scrypt hashes, that an entered PIN is matched against
 * hashed and older plain values, and that the seeded PINs cannot be found in the database file.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/paths.h"
#include "services/database_helper.h"
#include "support/temp_env.h"

namespace {

TEST(Pins, ProtectedFormIsASaltedHashWithinOneHundredCharacters) {
    const QString a = DatabaseHelper::protectPin("3749");
    const QString b = DatabaseHelper::protectPin("3749");
    EXPECT_NE(a, "3749");
    EXPECT_NE(a, b);  // a new salt every time
    EXPECT_LE(a.size(), 100);
    EXPECT_TRUE(a.startsWith("$scrypt$"));
    // Protecting twice must change nothing, or a saved user's PIN would become the hash of a hash
    // and stop matching.
    EXPECT_EQ(DatabaseHelper::protectPin(a), a);  // already protected: unchanged
}

// An empty entry does not match even an empty stored value, and a damaged hash is refused instead
// of being compared as plain text.
TEST(Pins, MatchingTable) {
    const QString stored = DatabaseHelper::protectPin("123456");
    const struct {
        const char* entered;
        QString stored;
        bool match;
    } cases[] = {
        {"123456", stored, true}, {"12345", stored, false}, {"1234567", stored, false},
        {"", stored, false},      {"4321", "4321", true},  // a plain PIN of an earlier database
        {"4322", "4321", false},  {"", "", false},          {"1234", "$scrypt$broken", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DatabaseHelper::pinMatches(c.entered, c.stored), c.match)
            << c.entered << " vs " << c.stored.toStdString();
    }
}

TEST(Pins, SeededPinsNeverAppearAsTypedInTheFile) {
    TempEnv env;
    DatabaseHelper::loadDbConfig();
    auto db = DatabaseHelper::instance().database();
    for (const Row& r : db->query("users")) {
        EXPECT_TRUE(r.value(u"pin").toString().startsWith("$scrypt$"));
    }
    // Closed before the file is read, so that the bytes searched are those of the finished store.
    DatabaseHelper::closeAndReset();
    QFile f(paths::databaseFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("3749"));
    EXPECT_FALSE(bytes.contains("6947"));
}

}  // namespace
