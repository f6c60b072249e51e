#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "admin_fixture.h"
#include "platform/paths.h"
#include "services/provider_settings.h"

namespace ps = provider_settings;

// ---- Reading a connection string ---------------------------------------------------------------

TEST(ProviderSettings, ConnectionStringsGiveTheStoredMembers) {
    const struct {
        const char* text;
        ps::SqlServerFields expected;
    } cases[] = {
        {"Server=db.local,1500;Database=shop;User Id=pos;Password=s3cret",
         {"db.local", 1500, "pos", "s3cret", "shop"}},
        // A port key overrides the port of the host, and one that is no number gives 1433.
        {"Server=db.local,1500;Port=1600", {"db.local", 1600, "", "", "velka_pos"}},
        {"Server=db.local,1500;Port=abc", {"db.local", 1433, "", "", "velka_pos"}},
        {"Server=db.local;Port=", {"db.local", 1433, "", "", "velka_pos"}},
        // Keys in capitals and with blanks are recognised; values keep their case, lose their
        // blanks and may hold "=".
        {" DATA SOURCE = Box ; INITIAL CATALOG = Shop ; UID = Me ; PWD = Pa=ss ",
         {"Box", 1433, "Me", "Pa=ss", "Shop"}},
        {"server=onlyhost", {"onlyhost", 1433, "", "", "velka_pos"}},
        {"server=HOST\\SQLEXPRESS;database=x", {"HOST\\SQLEXPRESS", 1433, "", "", "x"}},
        {"no equals here", {"localhost", 1433, "", "", "velka_pos"}},
        // A key with an empty value is the empty text, not the default.
        {"server=;user=;database=", {"", 1433, "", "", ""}},
        // Only the text between the first and a second comma is the port, trimmed.
        {"server=a,12,34", {"a", 12, "", "", "velka_pos"}},
        {"server= a , 77 ", {"a", 77, "", "", "velka_pos"}},
        {"server=a,x", {"a", 1433, "", "", "velka_pos"}},
        // A later piece of a key wins; "user id" comes before "uid", "password" before "pwd",
        // "server" before "data source".
        {"server=a;server=b", {"b", 1433, "", "", "velka_pos"}},
        {"uid=u1;user id=u2;pwd=p1;password=p2", {"localhost", 1433, "u2", "p2", "velka_pos"}},
        {"data source=ds;server=sv;user=plain", {"sv", 1433, "plain", "", "velka_pos"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ps::readConnectionString(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(ProviderSettings, ProviderFileForEachChoice) {
    // SQL Server: the members read from the trimmed text, in the file's order.
    EXPECT_EQ(
        ps::providerConfig("sql_server", "  server=HOST\\SQLEXPRESS,1500;uid=sa;pwd=x  ", "en")
            .dump(),
        R"({"provider":"sql_server","sql_server":{"host":"HOST\\SQLEXPRESS","port":1500,)"
        R"("user":"sa","password":"x","database":"velka_pos",)"
        R"("connection_string":"server=HOST\\SQLEXPRESS,1500;uid=sa;pwd=x"}})");
    // SQLite: the defaults with an empty login, the connection string kept for a switch back.
    EXPECT_EQ(
        ps::providerConfig("sqlite", " server=elsewhere;pwd=x ", "en").dump(),
        R"({"provider":"sqlite","sql_server":{"host":"localhost","port":1433,"user":"",)"
        R"("password":"","database":"velka_pos","connection_string":"server=elsewhere;pwd=x"}})");
    EXPECT_EQ(appErrorOf([] { ps::providerConfig("sql_server", "   ", "en"); }),
              "Connection string cannot be empty for SQL Server!");
    EXPECT_EQ(appErrorOf([] { ps::providerConfig("sql_server", "", "ar"); }),
              "سلسلة الاتصال لا يمكن أن تكون فارغة لـ SQL Server!");
    EXPECT_NO_THROW(ps::providerConfig("sqlite", "", "en"));
}

TEST(ProviderSettings, PasswordIsShownMaskedAndKeptWhenUnchanged) {
    const QString stored = "Server=a;Password=s3cr;et;Uid=u";  // ";" ends the value: "s3cr"
    const struct {
        const char* field;  // what the field holds when saved
        const char* saved;
    } cases[] = {
        {"Server=a;Password=****;et;Uid=u", "Server=a;Password=s3cr;et;Uid=u"},  // untouched
        {"Server=b;Password=****;Uid=u", "Server=b;Password=s3cr;Uid=u"},        // host edited
        {"Server=a;Password=n3w;Uid=u", "Server=a;Password=n3w;Uid=u"},          // new password
        {"Server=a;Uid=u", "Server=a;Uid=u"},                                    // none now
        {"Server=a;pwd = **** ;Uid=u", "Server=a;pwd = s3cr ;Uid=u"},  // another key, same secret
    };
    EXPECT_EQ(ps::maskPassword(stored), "Server=a;Password=****;et;Uid=u");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(ps::unmaskPassword(QString::fromUtf8(c.field), stored), c.saved);
    }
    // Blanks around the value stay where they were; an empty password is shown as it is.
    EXPECT_EQ(ps::maskPassword("server=a; PWD =  x y ;"), "server=a; PWD =  **** ;");
    EXPECT_EQ(ps::maskPassword("server=a;password=;uid=u"), "server=a;password=;uid=u");
    EXPECT_EQ(ps::maskPassword("password=a;pwd=b"), "password=****;pwd=****");
    EXPECT_EQ(ps::unmaskPassword("password=****;pwd=****", "password=a;pwd=b"), "password=a;pwd=b");
}

// ---- Moving to another store -------------------------------------------------------------------

TEST_F(AdminTest, AStoreThatDoesNotAnswerChangesNothing) {
    const QByteArray fileBefore = fileBytes(paths::providerFile());
    ASSERT_FALSE(fileBefore.isEmpty());
    const QStringList storeBefore = snapshot();
    const bool sqlServerBefore = DatabaseHelper::useSqlServer();
    const auto configBefore = DatabaseHelper::dbConfig();
    const auto config = ps::providerConfig("sql_server", "server=127.0.0.1,1;uid=sa;pwd=x", "en");
    EXPECT_THROW(DatabaseHelper::switchStore(config), AppError);
    EXPECT_EQ(fileBytes(paths::providerFile()), fileBefore);
    EXPECT_EQ(DatabaseHelper::useSqlServer(), sqlServerBefore);
    EXPECT_EQ(DatabaseHelper::dbConfig(), configBefore);
    // The store in use answers again, unchanged.
    EXPECT_EQ(snapshot(), storeBefore);
    EXPECT_EQ(h.getAppConfig().restaurant_name, "Velka Retail Store");
}

TEST_F(AdminTest, AnsweringStoreIsWrittenAsTheProviderFile) {
    const auto config = ps::providerConfig("sqlite", "server=kept;pwd=secret", "en");
    DatabaseHelper::switchStore(config);
    DatabaseHelper::closeAndReset();
    DatabaseHelper::loadDbConfig();
    EXPECT_EQ(DatabaseHelper::dbConfig(), config);
    // The secrets are stored protected.
    EXPECT_FALSE(fileBytes(paths::providerFile()).contains("secret"));
    EXPECT_EQ(h.getAppConfig().restaurant_name, "Velka Retail Store");

    // A local store not made yet is not made by the switch: the start-up makes it and then
    // runs the first-run set-up.
    DatabaseHelper::closeAndReset();
    ASSERT_TRUE(QFile::remove(paths::databaseFile()));
    DatabaseHelper::switchStore(ps::providerConfig("sqlite", "", "en"));
    EXPECT_FALSE(QFileInfo::exists(paths::databaseFile()));
}
