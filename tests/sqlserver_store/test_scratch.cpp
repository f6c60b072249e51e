/*
 * Inserts one promotion into the seeded store and expects one back; a thrown exception's text
 * becomes the test's failure.
 */
#include "sqlserver_fixture.h"

TEST_F(SqlServerTest, Scratch) {
    useSeededStore();
    PromoCampaignRule promo("Two for one", "BOGO_FREE", "2024-01-01", "2099-12-31");
    promo.item_id_buy = 1;
    promo.item_id_get = 1;
    try {
        h.insertPromotion(promo.toMap());
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(h.getPromotions().size(), 1);
}
