#include "AdkCatalogue.h"

#include <gtest/gtest.h>

using namespace adkstandin;

TEST(StandinCatalogue, BuiltInCatalogueLoads)
{
    const Catalogue& cat = TheCatalogue();
    EXPECT_EQ(cat.tables.size(), 85u);
}
