/*
 * Checks DataElementsParse on small texts against what wholeData gives for the same text. Each
 * text goes through one helper, which has find look over the layout first and then has parse fill
 * the elements and the share starts. A text that is taken must give equal elements in the same
 * order, and a text laid out in some other way must be refused rather than half read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/ProjectFileParsing.h"
#include "ldm/ProjectLoading.h"
#include "support/ProjectTexts.h"

namespace {

using namespace LumarekDataModel;
using Ka::Ldm::DataElementsParse;
using namespace ProjectTexts;

// Taken on any size and shared out among threads every few bytes, so that small texts show it.
struct Split {
    bool taken = false;
    std::vector<Json::Value> elements;
    std::vector<std::size_t> shareStarts;
};

Split split(const std::string& text)
{
    Split result;
    DataElementsParse parse(0, 16);
    // The && keeps parse from running on a text that find has refused, so taken is true only when
    // both steps accept the text.
    result.taken = parse.find(text.data(), text.data() + text.size()) && parse.parse(result.elements, result.shareStarts);
    return result;
}

TEST(ProjectSplit, ElementsTakenAreWhatTheWholeParseGives)
{
    // Brackets, commas and slashes inside strings must not count as structure, which depends on
    // finding where a string ends. In the last text, "v" first holds four backslashes before its
    // quote, an even number, so the quote closes the string; then it holds three, so the quote is
    // escaped and the brace after it is still text.
    const std::string cases[] = {
        projectText(40),
        projectText(7, ", \"Text\": \"a\\\"b\\\\\", \"Braces\": \"}]{[,\", \"Slash\": \"//\""),
        projectText(5, ", \"List\": [[1, [2, {\"x\": []}]], {}], \"Unicode\": \"\\u00e9\\ud83d\\ude00\""),
        projectText(3, ", \"Twice\": 1, \"Twice\": 2, \"Trailing\": [1, 2,],"),
        "{\"data\":[{}]}",
        " \r\n\t{ \"data\" \t: [ {\"id\":\"a\"} , {\"id\":\"a\",\"k\":1}\t]\n}\r\n\t ",
        "{\"data\": [{\"id\": \"x\", \"v\": \"\\\\\\\\\"}, {\"id\": \"y\", \"v\": \"\\\\\\\"}\"}]}",
    };
    for (const std::string& text : cases) {
        const Split result = split(text);
        ASSERT_TRUE(result.taken) << text;
        const Json::Value expected = wholeData(text);
        ASSERT_TRUE(expected.isArray()) << text;
        ASSERT_EQ(result.elements.size(), expected.size()) << text;
        for (Json::ArrayIndex i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(result.elements[i], expected[i]) << text << " element " << i;
        }
        ASSERT_FALSE(result.shareStarts.empty());
        // The first share begins at element 0 and later starts never go back, so the shares follow
        // the order of the elements.
        EXPECT_EQ(result.shareStarts.front(), 0u);
        EXPECT_TRUE(std::is_sorted(result.shareStarts.begin(), result.shareStarts.end()));
    }
    EXPECT_GT(split(projectText(40)).shareStarts.size(), 2u) << "several threads share the parse";
}

// Every text laid out otherwise is left to the whole parse, which alone knows what it makes of it.
TEST(ProjectSplit, TextsLaidOutOtherwiseAreLeftToTheWholeParse)
{
    const std::string one = "{\"id\": \"a\", \"v\": 1}";
    // Valid JSON is among these too: an empty array, or a "data" key spelled with an escape, is
    // refused just as a missing bracket is.
    const std::string cases[] = {
        "",
        "[]",
        "{\"data\": []}",
        "{\"data\": [" + one + "] /* note */}",
        "{\"data\": [" + one + " // note\n]}",
        "{\"data\": [" + one + ", {\"c\": 1 /* note */}]}",
        "\xEF\xBB\xBF{\"data\": [" + one + "]}",
        "{\"data\": [" + one + ",]}",
        "{\"data\": [" + one + "], \"data\": []}",
        "{\"version\": 1, \"data\": [" + one + "]}",
        "{\"d\\u0061ta\": [" + one + "]}",
        "{\"data\": [" + one + "]} trailing",
        "{\"data\": [" + one + "]}}",
        "{\"data\": [" + one + ", 5]}",
        "{\"data\": [" + one + " " + one + "]}",
        "{\"data\": [" + one + " x, " + one + "]}",
        "{\"data\": [{\"id\": \"a]}",
        "{\"data\": [{\"id\": \"a\"]}",
        "{\"data\": [{\"a\": [1}]}]}",
        "{\"data\": [{\"a\": 1 2}]}",
        "{\"data\": [{\"a\": tru}]}",
        "{\"data\": [{\"id\": \"a\"}",
        "{\"data\": [" + std::string(300, '[') + std::string(300, ']') + "]}",
        "{\"data\": [{\"a\": " + std::string(300, '[') + std::string(300, ']') + "}]}",
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(split(text).taken) << text;
    }
}

TEST(ProjectSplit, SmallTextsAreParsedWhole)
{
    const std::string text = projectText(3);
    // Without arguments the parser uses its own size limit instead of the 0 passed above, and
    // three elements stay below it.
    DataElementsParse parse;
    EXPECT_FALSE(parse.find(text.data(), text.data() + text.size()));
}

} // namespace
