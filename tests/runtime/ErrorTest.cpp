/*
 * Checks three parts of the error runtime by exact string comparison: ErrorBoxText, which adds a
 * full stop to some messages and leaves others as they are; FormatMessage, which fills %s
 * placeholders from its arguments; and Error, whose what() returns the bare message. Any change to
 * punctuation or substitution fails a case that is reported by name.
 */
#include "runtime/Error.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zelm {
namespace {

// One row of the box-text table: name becomes the test's suffix, message is the input and box is
// the exact expected output.
struct BoxCase {
  const char* name;
  std::string message;
  std::string box;
};

// Test names and failure messages show the case by its name.
void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << c.name;
}

class ErrorBoxTextTest : public ::testing::TestWithParam<BoxCase> {};

// An empty message stays empty rather than becoming a lone full stop. A slash, a digit or a
// non-ASCII last byte still gets a stop; endings in a space, bracket, hyphen, quote or comma do
// not.
TEST_P(ErrorBoxTextTest, AddsAFullStopUnlessTheMessageEndsAtOrBelowOne) {
  EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().box);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorBoxTextTest,
    ::testing::Values(BoxCase{"plain_message", "Stream write error", "Stream write error."},
                      BoxCase{"empty", "", ""}, BoxCase{"ends_in_full_stop", "Done.", "Done."},
                      BoxCase{"ends_in_space", "Cannot create file ", "Cannot create file "},
                      BoxCase{"ends_in_closing_bracket", "Unknown picture file extension ()",
                              "Unknown picture file extension ()"},
                      BoxCase{"ends_in_hyphen", "a-", "a-"},
                      BoxCase{"ends_in_quote", "'abc'", "'abc'"},
                      BoxCase{"ends_in_slash", "a/", "a/."},
                      BoxCase{"ends_in_digit", "file 7", "file 7."},
                      BoxCase{"ends_in_comma", "a,", "a,"},
                      BoxCase{"ends_in_non_ascii", "caf\xC3\xA9", "caf\xC3\xA9."},
                      BoxCase{"integer_field", "'abc' is not a valid integer value",
                              "'abc' is not a valid integer value."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatMessage, ReplacesTheFirstPlaceholderOnly) {
  // The "%s" passed as the argument is copied as plain text and not substituted again, so filling
  // is a single pass.
  EXPECT_EQ(FormatMessage("Cannot create file %s", "/tmp/a.txt"), "Cannot create file /tmp/a.txt");
  EXPECT_EQ(FormatMessage("'%s' is not a valid integer value", "%s"),
            "'%s' is not a valid integer value");
  EXPECT_EQ(FormatMessage("no placeholder", "x"), "no placeholder");
}

TEST(FormatMessage, TwoArgumentsFillTheirPlacesInOrderWhateverTheFirstHolds) {
  EXPECT_EQ(FormatMessage("The project %s cannot be opened: %s", "/tmp/a.zelm", "it is damaged"),
            "The project /tmp/a.zelm cannot be opened: it is damaged");
  // The first argument contains "%s", yet the second argument still lands in the second
  // placeholder: only the format string is scanned, never the text already inserted. The last call
  // shows that a surplus argument is dropped.
  EXPECT_EQ(FormatMessage("The project %s cannot be opened: %s", "100%s.zelm", "why"),
            "The project 100%s.zelm cannot be opened: why");
  EXPECT_EQ(FormatMessage("only %s", "one", "two"), "only one");
}

// The box full stop comes only from ErrorBoxText, so what() read through the std::exception base
// returns the message unchanged.
TEST(Error, WhatIsTheMessageWithoutTheBoxFullStop) {
  const Error error("Floating point overflow");
  const std::exception& base = error;
  EXPECT_STREQ(base.what(), "Floating point overflow");
}

}  // namespace
}  // namespace zelm
