#pragma once
// The table from a Windows language id to a language file's base name and a
// locale label, used by both programs' first choice of language. Lookup is
// linear and the first row of an id wins (the table repeats a few ids).
#include <windows.h>
#include <cstddef>

struct XLanguageIdRow {
    LANGID id;
    const char* name;   // base name of a language file ("English", "Korean")
    const char* label;  // locale label ("ENGLISH_US"), may be empty
};

// The whole table in its fixed order.
const XLanguageIdRow* LanguageIdTable(size_t* count);
// The first row of the id, or null.
const XLanguageIdRow* FindLanguageId(LANGID id);
