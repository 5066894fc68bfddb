// CSV contact parser: delimiter and header choice, quoting, field and name limits, the
// skipped count and the row limit, on in-memory texts and the files in tests/data/csv.

#include "numbers/contacts_csv.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

struct collected {
    std::string rows;  // "name|number" lines; the parser removes '|' from names
    int calls = 0;
};

void collect(const char* name, const char* number, void* context)
{
    collected* c = (collected*)context;
    c->rows += name;
    c->rows += "|";
    c->rows += number;
    c->rows += "\n";
    ++c->calls;
}

struct parse_result {
    int32_t handed;
    int32_t skipped;
    collected rows;
};

parse_result parse(const std::string& text, int32_t row_limit = 5000, bool count_skipped = true)
{
    parse_result r;
    r.skipped = -1;
    r.handed = contacts_csv_parse(text.data(), (int32_t)text.size(), row_limit, collect, &r.rows,
                                  count_skipped ? &r.skipped : nullptr);
    EXPECT_EQ(r.handed, r.rows.calls);
    return r;
}

std::string repeat(const char* unit, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) s += unit;
    return s;
}

struct csv_case {
    const char* reason;
    std::string text;
    std::string rows;
    int32_t skipped;
};

TEST(ContactsCsv, Table)
{
    const csv_case cases[] = {
        {"only a byte order mark", "\xEF\xBB\xBF", "", 0},
        {"semicolon header consumed", "Name;Phone\nAnn;012 345\n", "Ann|012345\n", 0},
        {"header maps number to column 0", "Phone,Name\n0123,Bob\n", "Bob|0123\n", 0},
        {"header with a third column", "Full name,Mobile,Notes\nAnn,0123,x\n", "Ann|0123\n", 0},
        {"contact and tel header", "Contact,Work tel\nAnn,0123\n", "Ann|0123\n", 0},
        {"header words in capitals", "NAME,TELEPHONE\nAnn,0123\n", "Ann|0123\n", 0},
        {"no number column: first line is data", "Company,Fax\nAcme,0123\n", "Acme|0123\n", 1},
        {"only a name column: first line is data", "Name,Fax\nAcme,0123\n", "Acme|0123\n", 1},
        {"the name field is not looked at for the number", "Phone name,Tel\nAnn,0123\n", "Ann|0123\n", 0},
        {"header line alone", "Name,Phone\n", "", 0},
        {"one column without a header", "Ann\nBob\n\n", "", 2},
        {"empty first line: no header", "\nName,Phone\nAnn,0123\n", "Ann|0123\n", 1},
        {"delimiter-only line skipped, empty lines not", ",,\n\n\r\nAnn,0123\n", "Ann|0123\n", 1},
        {"CRLF line ends", "Name,Phone\r\nAnn,0123\r\nBob,0456\r\n", "Ann|0123\nBob|0456\n", 0},
        {"no final line feed", "Ann,0123\nBob,0456", "Ann|0123\nBob|0456\n", 0},
        {"quoted delimiter and blank", "\"Smith, Jane\",\"012 345\"\n", "Smith, Jane|012345\n", 0},
        {"line break inside quotes dropped from the name", "\"Line\nbreak\",0123\n", "Linebreak|0123\n", 0},
        {"doubled quotes", "\"Ann \"\"AJ\"\" Ko\",0123\n", "Ann \"AJ\" Ko|0123\n", 0},
        {"bytes after the closing quote kept", "\"Ann\" Ko,0123\n", "Ann Ko|0123\n", 0},
        {"quote inside a field is ordinary", "Ann \"AJ\",0123\n", "Ann \"AJ\"|0123\n", 0},
        {"unclosed quote runs to the end", "Ann,0123\n\"Bob,0456\nCid,0789\n", "Ann|0123\n", 1},
        {"tabs outnumber commas", "Ann, Ko\t0123\tx\n", "Ann, Ko|0123\n", 0},
        {"semicolons only tie commas: comma", "Ann;Ko,0123\n", "Ann;Ko|0123\n", 0},
        {"tab ties semicolons: semicolon, and the tab leaves the name", "Ann\tKo;0123\n", "AnnKo|0123\n", 0},
        {"delimiter chosen from the first line only", "Ann,0123\nBob;0456\n", "Ann|0123\n", 1},
        {"empty name takes the number", ",0123\n", "0123|0123\n", 0},
        {"blank name takes the number", " \t ,0123\n", "0123|0123\n", 0},
        {"name trimmed", "\t Ann Ko \t,0123,x,y\n", "Ann Ko|0123\n", 0},
        {"control bytes, DEL and bar removed", "A\x01n\x7Fn|e,0123\n", "Anne|0123\n", 0},
        {"name of 70 letters cut to 63", repeat("a", 70) + ",0123\n", repeat("a", 63) + "|0123\n", 0},
        {"63rd byte inside a three-byte character", repeat("a", 61) + "\xE2\x82\xAC,0123\n",
         repeat("a", 61) + "|0123\n", 0},
        {"three-byte character ending on byte 63 kept", repeat("a", 60) + "\xE2\x82\xAC,0123\n",
         repeat("a", 60) + "\xE2\x82\xAC|0123\n", 0},
        {"four-byte character cut at 63", repeat("a", 60) + "\xF0\x9F\x93\x9E,0123\n",
         repeat("a", 60) + "|0123\n", 0},
        // Found by fuzzing: only the last sequence is looked at, text that is not UTF-8 is
        // not repaired (the import hands the parser converted text).
        {"run of lead bytes cut at 63", "\xEF\xBB\xBF" + repeat("\xE3", 64) + "Name;RAnn,0123\n",
         repeat("\xE3", 62) + "|0123\n", 0},
        // Found by fuzzing: blanks are skipped before control bytes are removed, so a blank
        // behind a control byte stays.
        {"blank behind a control byte", "\x01 Ann,0123\n\"\n Bob\",0456\n", " Ann|0123\n Bob|0456\n", 0},
        {"not a number", "Ann,12a\nBob,\n", "", 2},
        {"number of 33 digits", "Ann,012345678901234567890123456789012\n", "", 1},
        {"number field of exactly 127 bytes", "Ann," + std::string(120, ' ') + "0123456\n", "Ann|0123456\n", 0},
        // A cut number field would leave "0123456" behind: a different number.
        {"number field past the field limit", "Ann," + std::string(120, ' ') + "0123456789\n", "", 1},
        {"NUL byte inside the number field", std::string("Ann,012\0" "999\nBob,0456\n", 21), "Bob|0456\n", 1},
        {"NUL byte in the name dropped", std::string("A\0nn,0123\n", 10), "Ann|0123\n", 0},
        {"trailing delimiter at the end leaves an empty field", "Phone,x,Name\n0123,y,", "0123|0123\n", 0},
        {"fields past the sixteenth dropped, quotes and all",
         "Ann,0123" + repeat(",f", 14) + ",\"x\nBob,0456\n", "Ann|0123\nBob|0456\n", 0},
        {"number column sixteen", "a,b,c,d,e,f,g,h,i,j,k,l,m,n,Name,Phone\n" + repeat("x,", 14) + "Ann,0123,z\n",
         "Ann|0123\n", 0},
        {"number column past sixteen never exists",
         repeat("x,", 16) + "Name,Phone\n" + repeat("x,", 16) + "Ann,0123\n", "", 2},
    };
    for (const csv_case& c : cases) {
        parse_result r = parse(c.text);
        EXPECT_EQ(r.rows.rows, c.rows) << c.reason;
        EXPECT_EQ(r.skipped, c.skipped) << c.reason;
    }
}

TEST(ContactsCsv, RowLimit)
{
    const std::string text = "x,abc\nAnn,01\nBob,02\nCid,03\n";
    parse_result counted = parse(text, 2, true);
    EXPECT_EQ(counted.handed, 1);
    EXPECT_EQ(counted.skipped, 1);
    parse_result uncounted = parse(text, 2, false);
    EXPECT_EQ(uncounted.handed, 2);
    EXPECT_EQ(uncounted.rows.rows, "Ann|01\nBob|02\n");

    parse_result header = parse("Name,Phone\nAnn,01\nBob,02\n", 1);
    EXPECT_EQ(header.rows.rows, "Ann|01\n") << "the header does not count towards the limit";
    EXPECT_EQ(parse("Ann,01\n", 0).handed, 0);
    EXPECT_EQ(parse("Ann,01\n", -1).handed, 0);
}

TEST(ContactsCsv, BadArguments)
{
    collected rows;
    int32_t skipped = 7;
    EXPECT_EQ(contacts_csv_parse(nullptr, 10, 5000, collect, &rows, &skipped), 0);
    EXPECT_EQ(skipped, 0);
    skipped = 7;
    EXPECT_EQ(contacts_csv_parse("Ann,0123\n", 0, 5000, collect, &rows, &skipped), 0);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(contacts_csv_parse("Ann,0123\n", -3, 5000, collect, &rows, nullptr), 0);
    EXPECT_EQ(contacts_csv_parse("Ann,0123\n", 9, 5000, nullptr, &rows, &skipped), 0);
    EXPECT_EQ(rows.calls, 0);

    // The length is obeyed: nothing past it is read, and no terminator is needed.
    const char text[] = "Ann,0123Bob,0456";
    EXPECT_EQ(contacts_csv_parse(text, 8, 5000, collect, &rows, nullptr), 1);
    EXPECT_EQ(rows.rows, "Ann|0123\n");
    rows = collected();
    EXPECT_EQ(contacts_csv_parse("\xEF\xBB", 2, 5000, collect, &rows, &skipped), 0);
    EXPECT_EQ(skipped, 1) << "half a byte order mark is data, a one-field row";
}

std::string fixture(const char* file)
{
    const char* root = getenv("NUV_SOURCE_DIR");
    std::string path = std::string(root ? root : ".") + "/tests/data/csv/" + file;
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return text;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
}

struct file_case {
    const char* file;
    std::string rows;
    int32_t skipped;
};

TEST(ContactsCsv, Files)
{
    const file_case cases[] = {
        {"header_comma.csv",
         "Smith, Jane|0123456789\nBob Lee|+27825550101\nAnn \"AJ\" Ko|0821234567\n", 0},
        {"no_header_semicolon.csv", "Ann|012345\nBob|+27825550101\nDee; Jr|0111\n", 1},
        {"header_tab.csv", "Ann, Ko|0821234567\n", 1},
        {"bom.csv", "Ann|0123\n", 0},
        {"broken_last_line.csv", "Ann|0123\nBob|0456\n", 1},
        {"oversized_field.csv", repeat("A", 63) + "|0123\nCid|0456\nDee|0789\n", 1},
        {"utf8_cut.csv", repeat("a", 61) + "|0123\n" + repeat("b", 60) + "\xE2\x82\xAC|0456\n", 0},
    };
    for (const file_case& c : cases) {
        parse_result r = parse(fixture(c.file));
        EXPECT_EQ(r.rows.rows, c.rows) << c.file;
        EXPECT_EQ(r.skipped, c.skipped) << c.file;
    }
}

}  // namespace
