/*
 * Gives menus a look of their own through an application-wide proxy style, and tells the active
 * window when menus open and close. The Install functions set a property on a menu or menu bar;
 * TMenuStyle reads it at each measure and paint, and either draws the item itself or passes it to
 * the base style with the shortcut text translated. Colours and image size come from the shared
 * MenuDrawing state, and the same helpers serve measuring and drawing so that the two agree.
 * InstallMenuStyle must have run before the property has any effect on the look.
 */
#include "widgets/MenuDrawing.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <algorithm>
#include <utility>

#include "platform/Canvas.h"
#include "platform/qt/Controls.h"
#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtKeys.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/Paste24.h"
#include "widgets/Decorations.h"
#include "widgets/LibLang.h"
#include "widgets/ThemeFlags.h"

// Read afresh at each measure and paint, so a change shows at the next one; a new ImageSize also
// alters item sizes.
TMenuDrawingState MenuDrawing;
int SystemMenuHeight = 19;

namespace {

// The dynamic property that marks a menu or menu bar as drawn here. Where it was never set it
// reads as false.
const char* const kOwnerDraw = "qdOwnerDraw";

std::string KeyName(uint16_t vk) {
  switch (vk) {
    case 8: return GetMnuBkSp;
    case 9: return GetMnuTab;
    case 13: return GetMnuEnter;
    case 27: return GetMnuEsc;
    case 32: return GetMnuSpace;
    case 33: return GetMnuPgUp;
    case 34: return GetMnuPgDn;
    case 35: return GetMnuEnd;
    case 36: return GetMnuHome;
    case 37: return GetMnuLeft;
    case 38: return GetMnuUp;
    case 39: return GetMnuRight;
    case 40: return GetMnuDown;
    case 45: return GetMnuIns;
    case 46: return GetMnuDel;
    default: break;
  }
  // For digits and letters the key code equals the character code.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, char(vk));
  // The number pad's digits: 100 gives '0' + 4, that is "4".
  if (vk >= 96 && vk <= 105) return std::string(1, char('0' + vk - 96));
  // Function keys: 112 gives F1 and 135 gives F24.
  if (vk >= 112 && vk <= 135) return "F" + std::to_string(vk - 111);
  return PlatformKeyName(vk);
}

// The menu's text column holds "caption\tshortcut" in the class library's
// own words; the shortcut is read back and told again in ours.
struct TItemText {
  QString Caption;
  QString ShortCut;
};
// Text without a tab is all caption. A shortcut that does not convert to a TShortCut keeps its
// native wording, so it is still shown.
TItemText SplitItemText(const QString& text) {
  const qsizetype tab = text.indexOf(u'\t');
  if (tab < 0) return {text, {}};
  const QString native = text.mid(tab + 1);
  const QKeySequence seq = QKeySequence::fromString(native, QKeySequence::NativeText);
  const TShortCut sc = KeySequenceToShortCut(seq);
  return {text.left(tab), sc ? QString::fromStdString(ShortCutToText(sc)) : native};
}

QColor Q(TColor c) { return ToQColor(c); }

constexpr int SubMenuArrowWidth = 16;

// A default QSize is -1 by -1 and counts as no image list, as does a size with a zero side.
bool HasImageList() { return MenuDrawing.ImageSize.isValid() && !MenuDrawing.ImageSize.isEmpty(); }

// Images 16 high need 18: one pixel above and one below.
int ItemImageHeight() { return HasImageList() ? MenuDrawing.ImageSize.height() + 2 : 12; }

// A drop-down menu reserves the column for every item so that captions line up; a menu bar
// reserves it just for an item that has an icon. Images 16 wide give 22.
int IconColumnWidth(bool menuBar, bool hasImage) {
  if (menuBar) return HasImageList() && hasImage ? MenuDrawing.ImageSize.width() + 6 : 0;
  return HasImageList() ? MenuDrawing.ImageSize.width() + 6 : 16;
}

// The heights the platform gives a menu item and a separator.
std::pair<int, int> PlatformItemHeights() {
  const int m = SystemMenuHeight;
  // With SystemMenuHeight 19 the plain look gives 17 and 9, the themed one 18 and 8. Vista or
  // later gives 22 and 8 without an image list, 17 and 8 with one; callers then raise the item
  // height to fit the image.
  int h = m - 2, s = 9;
  if (IsVistaOrLater) {
    if (!HasImageList()) h = std::max(h, 22);
    s = 8;
  } else if (ThemesActive) {
    h = m - 1;
    s = 8;
  }
  return {h, s};
}

void DrawFadeBand(TCanvas& c, int w, int h) {
  if (!MenuDrawing.FadeBand) return;
  // The band fades into clMenu, the colour already behind it, so its right edge does not show.
  DrawGradientBar(c, TRect(0, 0, std::min(w, MenuFadeBandWidth), h), MenuDrawing.FadeColor, clMenu, true);
}

void DrawSeparator(TCanvas& c, int w, int h) {
  c.Brush.Color = clMenu;
  c.FillRect(TRect(0, 0, w, h));
  DrawFadeBand(c, w, h);
  // The line is one pixel high, in row 4. It either fades out from left to right or is darkest in
  // the middle and fades to both sides.
  if (MenuDrawing.SeparatorFade) {
    DrawGradientBar(c, TRect(0, 4, w, 5), clBtnShadow, clMenu, true);
  } else {
    DrawGradientBar(c, TRect(0, 4, w / 2, 5), clMenu, clBtnShadow, true);
    DrawGradientBar(c, TRect(w / 2, 4, w, 5), clBtnShadow, clMenu, true);
  }
}

void DrawSelection(TCanvas& c, TRect r) {
  c.Brush.Color = clHighlight;
  c.FillRect(r);
  if (!MenuDrawing.SelectionGradient) return;
  // Shrinking by one pixel leaves a frame of plain highlight colour around the gradient.
  r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  if (MenuDrawing.HorizontalGradient)
    DrawGradientBar(c, r, MenuDrawing.SelectionStart, MenuDrawing.SelectionEnd, true);
  else
    DrawGradientBar(c, r, MenuDrawing.SelectionEnd, MenuDrawing.SelectionStart, false);
}

// The icon of a disabled item without a disabled image list: its grey
// levels let gray text into the background, white leaves it.
void DrawSilhouette(TBitmap& item, const QIcon& icon, int x, int y) {
  const QSize size = MenuDrawing.ImageSize;
  // The icon is painted on white so that its transparent parts become white in the mask and leave
  // the item's background alone.
  TBitmap mask(size.width(), size.height());
  {
    TCanvas mc(mask);
    mc.Brush.Color = clWhite;
    mc.FillRect(TRect(0, 0, size.width(), size.height()));
  }
  {
    // The view writes into the mask's own pixels. The scope ends the painter before the mask is
    // read below.
    QImage view = BitmapImageView(mask);
    QPainter p(&view);
    p.drawPixmap(0, 0, icon.pixmap(size));
  }
  Grayscale24(mask, TRect(0, 0, size.width(), size.height()));
  FillThroughMask24(mask, TRect(0, 0, size.width(), size.height()), item, x, y,
                    TRect(0, 0, item.Width(), item.Height()), clGrayText, 100);
}

// The platform's check mark: 7 by 7.
constexpr const char* kCheck[7] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};

void DrawCheck(QPainter& p, int x, int y, const QColor& color) {
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i)
      if (kCheck[j][i] == '#') p.fillRect(x + i, y + j, 1, 1, color);
}

// Overrides the size, the drawing and the margins of menu items. Other elements, and menus without
// the property, keep the base style's look.
class TMenuStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!mi) return QProxyStyle::sizeFromContents(type, option, size, widget);
    if (!OwnerDrawn(widget) || (type != CT_MenuItem && type != CT_MenuBarItem)) {
      // Translated for measuring as well as for drawing, or a longer modifier word would not fit
      // the width the menu reserved.
      const QStyleOptionMenuItem translated = Translated(*mi);
      return QProxyStyle::sizeFromContents(type, &translated, size, widget);
    }
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    const bool separator = mi->menuItemType == QStyleOptionMenuItem::Separator;
    // The platform's item height comes in, as GetPopupMenuHeight counts it.
    if (type == CT_MenuItem && !separator) s.setHeight(PlatformItemHeights().first);
    // Separators are left out, as they hold no image and get their height below.
    if (!separator) s.setHeight(std::max(s.height(), ItemImageHeight()));
    if (type == CT_MenuBarItem) {
      // A menu bar item keeps the base style's width and just gains room for its icon.
      s.setWidth(s.width() + IconColumnWidth(true, !mi->icon.isNull()));
      return s;
    }
    // The platform's separator height, which the measure step keeps.
    if (separator) return QSize(s.width(), PlatformItemHeights().second);
    const TItemText t = SplitItemText(mi->text);
    // The X letters are never drawn: one leaves air after the caption, three more keep the
    // shortcut apart from it.
    QString measured = t.Caption + u'X';
    if (!t.ShortCut.isEmpty()) measured += t.ShortCut + QStringLiteral("XXX");
    QFont font = mi->font;
    // DrawItem shows the default item in bold, which is wider, so it is measured in bold too.
    if (mi->menuItemType == QStyleOptionMenuItem::DefaultItem) font.setBold(true);
    // The drawing keeps the right 16 pixels free (the sub-menu arrow), which
    // the platform's own item frame gives elsewhere: counted here, or the
    // widest caption loses its last letters.
    s.setWidth(QFontMetrics(font).horizontalAdvance(measured) + IconColumnWidth(false, true) + SubMenuArrowWidth);
    return s;
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!mi || (element != CE_MenuItem && element != CE_MenuBarItem)) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    if (!OwnerDrawn(widget)) {
      const QStyleOptionMenuItem translated = Translated(*mi);
      QProxyStyle::drawControl(element, &translated, painter, widget);
      return;
    }
    DrawItem(*mi, element == CE_MenuBarItem, painter, widget);
  }

  // The base style adds its panel width to the margin, so that width is taken off: a panel width
  // of 1 leaves a margin of 2, together 3. GetPopupMenuHeight counts on this sum.
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // A frame of three pixels around the items, as the platform draws it.
    if (OwnerDrawn(widget) && (metric == PM_MenuHMargin || metric == PM_MenuVMargin))
      return 3 - QProxyStyle::pixelMetric(PM_MenuPanelWidth, option, widget);
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

 private:
  static bool OwnerDrawn(const QWidget* widget) { return widget && widget->property(kOwnerDraw).toBool(); }

  // Works on a copy because the option belongs to the caller. Text without a tab has no shortcut
  // and stays as it is.
  static QStyleOptionMenuItem Translated(const QStyleOptionMenuItem& mi) {
    QStyleOptionMenuItem copy(mi);
    if (mi.text.contains(u'\t')) {
      const TItemText t = SplitItemText(mi.text);
      copy.text = t.Caption + u'\t' + t.ShortCut;
    }
    return copy;
  }

  // Composes the item in a bitmap of its own, with coordinates from 0, then copies it to the
  // item's place. The order is background, icon, check mark, text; the sub-menu arrow goes
  // straight to the target afterwards.
  void DrawItem(const QStyleOptionMenuItem& mi, bool menuBar, QPainter* painter, const QWidget* widget) const {
    const QRect rect = mi.rect;
    const int w = rect.width(), h = rect.height();
    // A bitmap needs at least one pixel each way.
    if (w <= 0 || h <= 0) return;
    TBitmap item(w, h);
    TCanvas c(item);
    if (mi.menuItemType == QStyleOptionMenuItem::Separator) {
      DrawSeparator(c, w, h);
      painter->drawImage(rect.topLeft(), BitmapImageView(std::as_const(item)));
      return;
    }
    const bool enabled = mi.state.testFlag(State_Enabled);
    const bool selected = mi.state.testFlag(State_Selected);
    const bool checked = mi.checkType != QStyleOptionMenuItem::NotCheckable && mi.checked;
    const bool hasImage = HasImageList() && !mi.icon.isNull();
    // Background.
    if (selected) {
      DrawSelection(c, menuBar ? TRect(0, 1, w, h - 1) : TRect(0, 0, w, h));
    } else if (menuBar) {
      c.Brush.Color = clMenuBar;
      c.FillRect(TRect(0, 0, w, h));
    } else {
      c.Brush.Color = clMenu;
      c.FillRect(TRect(0, 0, w, h));
      DrawFadeBand(c, w, h);
    }
    // Icon.
    if (hasImage && !checked) {
      // An icon is skipped for a checked item, whose mark takes the same place. A disabled icon is
      // a grey silhouette unless a disabled list is in use, when the icon's own disabled pixmap is
      // drawn.
      if (!enabled && !MenuDrawing.DisabledList) {
        DrawSilhouette(item, mi.icon, 1, 1);
      } else {
        QImage view = BitmapImageView(item);
        QPainter p(&view);
        p.drawPixmap(1, 1, mi.icon.pixmap(MenuDrawing.ImageSize, enabled ? QIcon::Normal : QIcon::Disabled));
      }
    }
    QImage view = BitmapImageView(item);
    QPainter p(&view);
    // Font.
    QFont font = mi.font;
    if (mi.menuItemType == QStyleOptionMenuItem::DefaultItem) font.setBold(true);
    p.setFont(font);
    // Disabled wins over selected, so a disabled item stays grey under the selection. A selected
    // one changes its text colour only when HighlightText is set.
    const TColor fontColor = !enabled                                  ? clGrayText
                             : MenuDrawing.HighlightText && selected ? clHighlightText
                                                                     : clMenuText;
    // Check mark.
    if (checked) {
      QRect box;
      if (HasImageList()) {
        box = QRect(QPoint(1, 1), MenuDrawing.ImageSize);
        TRect r(1, 1, 1 + box.width(), 1 + box.height());
        if (enabled) {
          c.Brush.Color = clMenu;
          c.Pen.Color = clMenuText;
          // The canvas draws on the same bitmap, so the painter is closed first and opened again
          // after the frame.
          p.end();
          c.Rectangle(r);
        } else {
          c.Pen.Color = clGrayText;
          p.end();
          c.FrameRect(r);
        }
        p.begin(&view);
        // Starting a painter again resets its state, so the font has to be set once more.
        p.setFont(font);
      } else {
        box = QRect(0, 0, 16, h);
      }
      // Centres the 7-pixel mark, then shifts it one to the right. For a box at 1, 16 wide, (1 + 1
      // + 16 - 7) / 2 + 1 = 6; for the plain 16-pixel column at 0 it is 5.
      const int x = (box.left() + box.left() + box.width() - 7) / 2 + 1;
      // The same box at 1, 16 high, gives 5 on Vista or later and 4 before.
      const int y = (box.top() + box.top() + box.height() - 7) / 2 - (IsVistaOrLater ? 0 : 1);
      DrawCheck(p, x, y, Q(enabled ? clMenuText : clGrayText));
    }
    // Text.
    const TItemText t = SplitItemText(mi.text);
    // The style hint decides whether the access key is underlined; when it is not, the ampersand
    // is still removed from the caption.
    const bool noAccel = !proxy()->styleHint(SH_UnderlineShortcut, &mi, widget);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs |
                      (noAccel ? Qt::TextHideMnemonic : Qt::TextShowMnemonic);
    QRect tr(IconColumnWidth(menuBar, !mi.icon.isNull()), 0, 0, h - 1);
    // setRight moves just the right edge, turning the zero width above into the span from the icon
    // column to the last pixel.
    tr.setRight(w - 1);
    p.setPen(Q(fontColor));
    if (menuBar) {
      p.drawText(tr, flags | Qt::AlignHCenter, t.Caption);
    } else {
      // Caption and shortcut share this rectangle from opposite ends. sizeFromContents counted
      // both, the gap and these 16 pixels, which keeps them from overlapping.
      tr.setRight(tr.right() - SubMenuArrowWidth);
      p.drawText(tr, flags | Qt::AlignLeft, t.Caption);
      if (!t.ShortCut.isEmpty()) {
        // The shortcut has its own colour only on an enabled item that is not selected.
        p.setPen(Q(!enabled || selected ? fontColor : MenuDrawing.ShortCutColor));
        p.drawText(tr, flags | Qt::AlignRight, t.ShortCut);
      }
    }
    // Painting on the image must be over before it is copied to the target.
    p.end();
    painter->drawImage(rect.topLeft(), view);
    if (!menuBar && mi.menuItemType == QStyleOptionMenuItem::SubMenu) {
      QStyleOption arrow(mi);
      // Target coordinates here, not the bitmap's: in an item whose right edge is 99 the arrow
      // takes columns 85 to 96.
      arrow.rect = QRect(rect.right() - 14, rect.top(), 12, rect.height());
      arrow.palette.setColor(QPalette::ButtonText, Q(fontColor));
      proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
  }
};

// Becomes null by itself when the application deletes the style, so InstallMenuStyle never
// compares against a dead pointer.
QPointer<TMenuStyle> TheStyle;

void SendToActiveWindow(QEvent::Type type) {
  if (QWidget* form = QApplication::activeWindow()) {
    // sendEvent delivers before it returns, so the event can live on the stack. Without an active
    // window nobody is told.
    QEvent e(type);
    QApplication::sendEvent(form, &e);
  }
}

// A menu hung on a menu bar has that bar among its action's associated objects. A sub-menu does
// not, even when its parent menu hangs on one.
bool FromMenuBar(const QMenu* menu) {
  for (const QObject* o : menu->menuAction()->associatedObjects())
    if (qobject_cast<const QMenuBar*>(o)) return true;
  return false;
}

// Tells the active window when a menu loop begins and ends, as the
// platform's hidden pop-up list window does.
class TMenuWatch : public QObject {
 public:
  using QObject::QObject;
  // Sees the events of the whole application and returns false on each path, so no event is held
  // back.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || !menu->isWindow()) return false;
    if (event->type() == QEvent::Show) {
      // A menu destroyed while open leaves a null entry; it no longer counts.
      FOpen.removeAll(QPointer<QMenu>());
      // A second Show without a Hide between them must not count the menu twice.
      if (FOpen.contains(menu)) return false;
      FOpen.append(menu);
      // Only the first menu decides the kind of loop; sub-menus opened from it join that loop. A
      // menu from a menu bar sends no begin event.
      if (FOpen.size() == 1) {
        FPopupLoop = !FromMenuBar(menu);
        if (FPopupLoop) SendToActiveWindow(PopupLoopBeginEvent);
      }
    } else if (event->type() == QEvent::Hide && FOpen.removeAll(menu) > 0) {
      // Entries of destroyed menus would otherwise keep the list from becoming empty, and the
      // closing events would not be sent.
      FOpen.removeAll(QPointer<QMenu>());
      if (FOpen.isEmpty()) {
        // Sent for menu bar and pop-up menus alike, and before the loop's end event.
        SendToActiveWindow(MenuClosedEvent);
        if (FPopupLoop) SendToActiveWindow(PopupLoopEndEvent);
      }
    }
    return false;
  }

 private:
  QList<QPointer<QMenu>> FOpen;  // menus shown and not hidden yet
  // Set when the first menu opens and kept until the last one hides, so begin and end events pair
  // up.
  bool FPopupLoop = false;
};

// A menu already measured by the platform's look measures its items again.
void Remeasure(QWidget* menu) {
  QEvent changed(QEvent::StyleChange);
  QApplication::sendEvent(menu, &changed);
}

// Goes down through the sub-menus; an action without one passes null and ends that branch. A menu
// already marked is not measured again, but its actions are still walked, so calling again reaches
// sub-menus added since.
void MarkMenu(QMenu* menu) {
  if (!menu) return;
  if (!menu->property(kOwnerDraw).toBool()) {
    menu->setProperty(kOwnerDraw, true);
    Remeasure(menu);
  }
  for (QAction* a : menu->actions()) MarkMenu(a->menu());
}

}  // namespace

std::string ShortCutToText(TShortCut ShortCut) {
  // The low byte holds the key and the higher bits the modifiers. A key without a name gives an
  // empty text, even with modifiers set.
  const std::string name = KeyName(uint16_t(ShortCut & 0xFF));
  if (name.empty()) return {};
  std::string text;
  // The words are joined with nothing between them, so any plus sign has to be part of the
  // modifier word.
  if (ShortCut & scShift) text += GetMnuShift;
  if (ShortCut & scCtrl) text += GetMnuCtrl;
  if (ShortCut & scAlt) text += GetMnuAlt;
  return text + name;
}

std::string ShortCutToText(const QKeySequence& Sequence) { return ShortCutToText(KeySequenceToShortCut(Sequence)); }

// May be called again, for instance after a change of system colours: the four colours are worked
// out anew, while the event filter is installed once.
void InstallMenuStyle() {
  MenuDrawing.FadeColor = MixColors(ColorToRGB(clMenu), RGB(51, 17, 18), 19);
  MenuDrawing.SelectionStart = MixColors(ColorToRGB(clMenu), ColorToRGB(clHighlight), 47);
  MenuDrawing.SelectionEnd = MixColors(ColorToRGB(clMenu), ColorToRGB(clHighlight), 7);
  MenuDrawing.ShortCutColor = RGB(128, 0, 0);
  static TMenuWatch* watch = nullptr;
  if (!watch) {
    watch = new TMenuWatch(qApp);
    qApp->installEventFilter(watch);
  }
  // Another style set in the meantime leads to a new proxy. It is built from the current style's
  // name, not its object, because setStyle can delete the style it replaces.
  if (TheStyle && QApplication::style() == TheStyle) return;
  // The application takes ownership of the style.
  TheStyle = new TMenuStyle(QApplication::style()->name());
  QApplication::setStyle(TheStyle);
}

void InstallMainMenuDrawing(QMenuBar* MainMenu, bool IncludeTopLevel) {
  if (!MainMenu) return;
  // The flag covers the bar's own items alone; the drop-down menus are marked either way.
  if (IncludeTopLevel) MainMenu->setProperty(kOwnerDraw, true);
  for (QAction* a : MainMenu->actions()) MarkMenu(a->menu());
}

void InstallPopupMenuDrawing(QMenu* PopupMenu) { MarkMenu(PopupMenu); }

void InstallMenuItemDrawing(QAction* MenuItem) {
  if (MenuItem) MarkMenu(MenuItem->menu());
}

void RestoreMenuBarItems(QMenuBar* MainMenu) {
  // The drop-down menus keep their mark, and with it their drawing.
  if (MainMenu) MainMenu->setProperty(kOwnerDraw, false);
}

bool IsMenuOwnerDrawn(const QMenu* Menu) { return Menu && Menu->property(kOwnerDraw).toBool(); }

int GetPopupMenuHeight(const QMenu* PopupMenu) {
  auto [h, s] = PlatformItemHeights();
  h = std::max(h, ItemImageHeight());
  // Three pixels of frame above and three below. With SystemMenuHeight 19 on Vista and images 16
  // high, three items and a separator give 6 + 3 * 18 + 8 = 68. Hidden actions add nothing, and a
  // null menu gives just the frame.
  int total = 6;
  if (PopupMenu)
    for (const QAction* a : PopupMenu->actions())
      if (a->isVisible()) total += a->isSeparator() ? s : h;
  return total;
}
