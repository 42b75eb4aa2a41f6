#pragma once
// Checks of what a screen draws, on the real widgets at their present geometry: a label's text
// fits its rectangle (or is cut on purpose with an ellipsis and shows itself whole in a tooltip),
// a widget has the height its content needs, visible siblings do not overlap, a scroll area does
// not scroll sideways. Each returns a GoogleTest assertion result that names what failed:
//   EXPECT_TRUE(testing_support::textFitsOrElides(label));
//   EXPECT_TRUE(testing_support::labelsFitOrElide(page));
#include <gtest/gtest.h>

class QLabel;
class QScrollArea;
class QWidget;

namespace testing_support {

// The text of `label` is drawn whole inside its contents rectangle, by the label's font metrics:
// one line (or its own lines) that fit its width, or, when it wraps, lines broken between words
// that fit its width and height. An ElidedLabel passes as well when its text is cut with "…" and
// its tooltip holds the whole text.
::testing::AssertionResult textFitsOrElides(const QLabel* label);
// textFitsOrElides for every visible label inside `root` (root included when it is one), each
// failure named by its object name and text.
::testing::AssertionResult labelsFitOrElide(const QWidget* root);
// `widget` is at least as tall as its content needs at its width (its heightForWidth, else its
// minimum size hint), so nothing of it is cut at the bottom.
::testing::AssertionResult notSqueezed(const QWidget* widget);
// No two visible children of `parent` overlap (rectangles that share more than `tolerance`
// pixels each way).
::testing::AssertionResult siblingsApart(const QWidget* parent, int tolerance = 0);
// `area` needs no horizontal scrolling: its content is no wider than its viewport.
::testing::AssertionResult noSidewaysScroll(const QScrollArea* area);

} // namespace testing_support
