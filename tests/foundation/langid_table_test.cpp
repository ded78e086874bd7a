// The language-id table both programs choose their first language from.
#include <gtest/gtest.h>
#include <cstring>
#include "foundation/XLanguageIdTable.h"

namespace {

// LanguageIdTable reports its row count through the pointer; the test pins 161 rows with id 127
// first.
TEST(LanguageIdTable, RowsAndLookup) {
    size_t count = 0;
    const XLanguageIdRow* rows = LanguageIdTable(&count);
    EXPECT_EQ(count, 161u);
    EXPECT_EQ(rows[0].id, 127);
    // Id 9999 has an empty label, which EXPECT_STREQ checks like any other.
    struct {
        LANGID id;
        const char *name, *label;
    } cases[] = {{1042, "Korean", "KOREAN"}, {1033, "English", "ENGLISH_US"}, {2052, "SimpChinese", "CHINESE_SIMPLIFIED"},
                 {1050, "Croatian", "CROATIAN_CROATIA"},  // the first of two rows wins
                 {13321, "English", "ENGLISH_PHILIPPINES"}, {9999, "Kurdish", ""}};
    for (const auto& c : cases) {
        const XLanguageIdRow* row = FindLanguageId(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_STREQ(row->name, c.name);
        EXPECT_STREQ(row->label, c.label);
    }
    // An id found in no row returns null.
    EXPECT_EQ(FindLanguageId(4096), nullptr);
}

}  // namespace
