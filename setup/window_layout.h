// The settings window's layout, in pixels from the window's top-left corner.
// The settings screen places its controls by this table and the skin
// generator draws the headings and labels beside them, and the controls'
// skins at their sizes, by the same table: a control moved here takes its
// labels and its skin with it.
#pragma once

// The window, and the dark title band across its top (its rows, then an
// edge line below them).
constexpr int kWindowWidth = 399, kWindowHeight = 350;
constexpr int kTitleBandRows = 26;
// The note that the settings file did not read to its end: right-aligned in
// the title band, kNoticeRight from the window's right edge.
constexpr int kNoticeRight = 8, kNoticeY = 1;

// Headings and check boxes line up on the left column.
constexpr int kLeftColumnX = 27;
constexpr int kCheckBoxSide = 16;

// The two level bars, contrast above drawing speed: kLevelBarBoxes check
// boxes side by side from x = kLevelBarX to kLevelBarRight, each bar's
// heading in the left column a row above its boxes, the names of its two
// ends beside it.
constexpr int kLevelBarX = 210;
constexpr int kLevelBarBoxes = 8;
constexpr int kLevelBarRight = kLevelBarX + kLevelBarBoxes * kCheckBoxSide;
constexpr int kContrastBarY = 32, kSpeedBarY = 72;

// The pencil types: one check box each in the left column, hung below
// y = kPencilGroupY (the first a box lower), one every kPencilRowPitch rows;
// each type's name at x = kPencilLabelX on its box's row.
constexpr int kPencilHeadingY = 119;
constexpr int kPencilGroupY = 133;
constexpr int kPencilRowPitch = 32;
constexpr int kPencilLabelX = 50;
// The row of pencil type `index`, with check boxes kCheckBoxSide high.
constexpr int PencilBoxY(int index) { return kPencilGroupY + kCheckBoxSide + index * kPencilRowPitch; }

// The colour swatch, on the row of the one-colour pencil type.
constexpr int kSwatchX = 138, kSwatchY = 184, kSwatchSide = 21;

// The palette, its caption above it: kPaletteColumns x kPaletteRows colour
// cells kPaletteCell square on a kPalettePitch pitch, from (kPaletteCellsX,
// kPaletteCellsY) inside it, with kPaletteMargin to its right and bottom
// edges.
constexpr int kPaletteX = 184, kPaletteY = 114;
constexpr int kPaletteCaptionY = 98;
constexpr int kPaletteCellsX = 7, kPaletteCellsY = 10;
constexpr int kPaletteCell = 23, kPalettePitch = 29;
constexpr int kPaletteGap = kPalettePitch - kPaletteCell;
constexpr int kPaletteColumns = 7, kPaletteRows = 6;
constexpr int kPaletteMargin = 7;
constexpr int kPaletteWidth = kPaletteCellsX + kPaletteColumns * kPalettePitch - kPaletteGap + kPaletteMargin;
constexpr int kPaletteHeight = kPaletteCellsY + kPaletteRows * kPalettePitch - kPaletteGap + kPaletteMargin;

// The photo folder row, in the left column below the pencil types: its
// heading level with the Browse button, the text field below them, and
// below the field the line that says when the folder does not exist.
constexpr int kFolderFieldX = kLeftColumnX, kFolderFieldY = 268;
constexpr int kFolderFieldWidth = 154, kFolderFieldHeight = 22;
constexpr int kBrowseX = 117, kBrowseY = 245;
constexpr int kBrowseWidth = 60, kBrowseHeight = 20;
constexpr int kFolderStatusY = 292;

// The rule above the bottom row, kRuleInset in from either side.
constexpr int kRuleY = 308, kRuleInset = 20;

// The bottom row, kBottomRow high and kBottomMargin above the window's
// bottom edge: the close button kCloseRight from the right edge, the
// web-link button centred between x = kWebLeft and the close button.
constexpr int kBottomRow = 28, kBottomMargin = 5;
constexpr int kCloseRight = 40;
constexpr int kWebLeft = 20;
constexpr int kCloseButtonWidth = 84, kWebButtonWidth = 128;
