#pragma once
// The tools by number: what the palette's SelectTool takes and the key
// letters pick (any other number means the selection tool). Retouche, Deform
// and Nozzle are never offered: their buttons are hidden and their letters
// give the selection tool. After the buttons come the clone tool's two other
// ways of taking the mouse, which no button or letter selects.
enum TToolNumber : int {
  ToolSelection = 0,
  ToolPipette = 1,
  ToolMagic = 2,
  ToolLigne = 3,
  ToolRemplir = 4,
  ToolAero = 5,
  ToolPinceau1 = 6,
  ToolPinceau2 = 7,
  ToolGoutte = 8,
  ToolDoigt = 9,
  ToolTampon = 10,
  ToolScroll = 11,
  ToolGomme = 12,
  ToolLayer = 13,
  ToolRetouche = 14,
  ToolDeform = 15,
  ToolArt = 16,
  ToolNozzle = 17,
  ToolCloneOriginPick = 18,
  ToolPatternClone = 19,
};
constexpr int ToolNumberCount = ToolPatternClone + 1;

constexpr bool ToolOffered(TToolNumber Tool) {
  return Tool >= ToolSelection && Tool <= ToolNozzle && Tool != ToolRetouche && Tool != ToolDeform &&
         Tool != ToolNozzle;
}

// The tools that take the mouse on a picture, in the order a press asks them
// (the first whose predicate holds takes it). As a mouse tool ToolPinceau1
// stands for the brush, advanced brush and eraser buttons, which share one
// handler; ToolPipette also holds with Ctrl over a painting tool, ToolScroll
// with Space.
constexpr TToolNumber MouseTools[] = {
    ToolPipette, ToolScroll, ToolMagic, ToolRemplir, ToolPinceau1, ToolGoutte, ToolDoigt, ToolAero,
    ToolCloneOriginPick, ToolTampon, ToolPatternClone, ToolRetouche, ToolDeform, ToolArt, ToolNozzle};
