// The menu widget pool: retained images, rectangles and text lines, each with its
// own move, scale and colour animations.
#include <cstring>

#include "common/math.h"
#include "files/texts.h"
#include "render/font.h"
#include "render/texture.h"
#include "title/title.h"

namespace nimbrel {

// The index is also the drawing order: a higher slot is drawn later, over the lower ones.
MenuWidget menuWidgets[kMenuWidgetCount];

namespace {

// Stands for an image that failed to load: the widget still draws as a sprite, which
// then draws nothing, instead of turning into a plain rectangle.
Texture missingImage;

// The one bounds check of the pool. The setters return quietly on null, so a wrong index changes
// nothing.
MenuWidget* Widget(int i) { return i >= 0 && i < kMenuWidgetCount ? &menuWidgets[i] : nullptr; }

// Replaces any animation still running. `current` is not touched, so during the delay the widget
// stays where it was, even if `from` is somewhere else.
void StartAnimation(WidgetAnimation& a, const Vec3& from, const Vec3& to, int delay, int frames, int curve) {
  a.running = 1;
  a.curve = curve;
  a.start = from;
  a.target = to;
  a.delay = delay;
  a.duration = frames;
  a.frame = 0;
}

// One frame of a move or scale animation. True when it has just ended.
bool StepAnimation(WidgetAnimation& a) {
  if (!a.running) return false;
  // The delay is counted before it is tested: 0 steps in this very call, while 3 lets three calls
  // pass and steps in the fourth.
  a.delay -= 1;
  if (a.delay >= 0) return false;
  bool ended = false;
  if (a.frame < a.duration) {
    a.frame += 1;
  } else {
    // The end comes one call after the last frame: a duration of 2 shows frames 1 and 2, and the
    // third call reports the end.
    a.running = 0;
    ended = true;
  }
  InterpolateVec3(&a.current, &a.start, &a.target, a.duration, a.curve, a.frame);
  return ended;
}

// Sets the drawn colour to `from` at once, so a draw before the next UpdateWidgets already shows
// the right start.
void ColorFade(MenuWidget& w, const float from[4], const float to[4], int frames, bool backAndForth) {
  for (int c = 0; c < 4; ++c) {
    w.color[c] = from[c];
    w.colorStart[c] = from[c];
    w.colorTarget[c] = to[c];
  }
  w.colorDuration = frames;
  w.colorFrame = 0;
  if (backAndForth) {
    w.flags |= WidgetPingPong;
  } else {
    w.flags &= ~WidgetPingPong;
  }
}

}  // namespace

// Wipes the whole slot, including text, image and animations, so it must come before the other
// setters.
void WidgetCreate(int i, float x, float y) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  *w = MenuWidget{};
  w->flags = WidgetActive;
  w->move.current = {x, y, 0.0f};
  // The reset leaves the scale at 0, which would shrink every rectangle to nothing.
  w->scale.current = {1.0f, 1.0f, 0.0f};
  w->anchor = 4;
  for (float& c : w->color) c = 255.0f;
  // A duration of 0 would count as a fade, and the next update would overwrite the white with the
  // zeroed start colour.
  w->colorDuration = -1;
}

void WidgetSetImage(int i, Texture* texture, int sx, int sy, int sw, int sh) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  // The texture is only borrowed: the pool never frees it, so it must outlive the widget's
  // drawing.
  w->texture = texture ? texture : &missingImage;
  w->source[0] = sx;
  w->source[1] = sy;
  w->source[2] = sw;
  w->source[3] = sh;
  // The drawn size follows the source size, so a call to WidgetSetSize that stretches the image
  // has to come after this one.
  w->width = sw;
  w->height = sh;
}

void WidgetSetSize(int i, int width, int height) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  w->width = width;
  w->height = height;
}

void WidgetSetAnchor(int i, int anchor) {
  if (MenuWidget* w = Widget(i)) w->anchor = anchor;
}

// Sets only the current position; a move still running overwrites it at its next step.
void WidgetSetPosition(int i, float x, float y) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  w->move.current.x = x;
  w->move.current.y = y;
}

void WidgetSetText(int i, float speed, const char* text) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  w->flags |= WidgetHasText;
  // Longer texts are cut to 255 bytes.
  size_t n = text ? std::strlen(text) : 0;
  if (n > kWidgetTextSize - 1) n = kWidgetTextSize - 1;
  if (n) std::memcpy(w->text, text, n);
  w->text[n] = '\0';
  // Needed when the slot held a table text before, since DrawWidgets prefers a valid textId to the
  // buffer.
  w->textId = -1;
  if (speed > 0.0f) {
    w->reveal = 0.0f;
    w->revealSpeed = speed;
  } else {
    // Far above the 255 bytes the buffer can hold, so the text shows whole at once.
    w->reveal = 65535.0f;
    w->revealSpeed = 0.0f;
  }
}

void WidgetSetText(int i, float speed, TextId id) {
  WidgetSetText(i, speed, Tx(id));
  // Set last, because the call above resets textId to -1.
  if (MenuWidget* w = Widget(i)) w->textId = static_cast<int32_t>(id);
}

void WidgetMove(int i, float x0, float y0, float x1, float y1, int delay, int frames, int curve) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  StartAnimation(w->move, {x0, y0, 0.0f}, {x1, y1, 0.0f}, delay, frames, curve);
}

void WidgetMoveTo(int i, float x1, float y1, int delay, int frames, int curve) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  // Starting from the current position lets a new move take over from an unfinished one without a
  // jump.
  StartAnimation(w->move, w->move.current, {x1, y1, w->move.current.z}, delay, frames, curve);
}

void WidgetScale(int i, float sx0, float sy0, float sx1, float sy1, int delay, int frames, int curve) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  StartAnimation(w->scale, {sx0, sy0, 0.0f}, {sx1, sy1, 0.0f}, delay, frames, curve);
}

void WidgetScaleTo(int i, float sx1, float sy1, int delay, int frames, int curve) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  StartAnimation(w->scale, w->scale.current, {sx1, sy1, w->scale.current.z}, delay, frames, curve);
}

void WidgetColorFade(int i, uint32_t from, uint32_t to, int frames, bool backAndForth) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  float f[4], t[4];
  UnpackColorF(f, from);
  UnpackColorF(t, to);
  ColorFade(*w, f, t, frames, backAndForth);
}

void WidgetColorFadeTo(int i, uint32_t to, int frames, bool backAndForth) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  float f[4], t[4];
  // The colour may be halfway through another fade; that mixed value becomes the new start.
  std::memcpy(f, w->color, sizeof f);
  UnpackColorF(t, to);
  ColorFade(*w, f, t, frames, backAndForth);
}

void WidgetFadeOut(int i, int frames) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  float f[4], t[4];
  std::memcpy(f, w->color, sizeof f);
  std::memcpy(t, w->color, sizeof t);
  // Only alpha goes to 0. Red, green and blue keep their values, so the widget does not darken as
  // it fades.
  t[3] = 0.0f;
  ColorFade(*w, f, t, frames, false);
  WidgetClose(i, -1);
}

// Only marks the widget. It is still drawn and animated until UpdateWidgets clears its active
// flag.
void WidgetClose(int i, int lifetime) {
  MenuWidget* w = Widget(i);
  if (!w) return;
  w->flags |= WidgetClosing;
  w->lifetime = lifetime;
}

// Clears just the active flag; the old contents stay in the slot until WidgetCreate resets it.
void ClearWidgets() {
  for (MenuWidget& w : menuWidgets) w.flags &= ~WidgetActive;
}

void UpdateWidgets() {
  for (MenuWidget& w : menuWidgets) {
    if (!(w.flags & WidgetActive)) continue;
    // A closing widget goes when its move ends.
    if (StepAnimation(w.move) && (w.flags & WidgetClosing)) {
      w.flags &= ~WidgetActive;
      continue;
    }
    // The result is ignored: the end of a scale, unlike that of a move, does not remove a closing
    // widget.
    StepAnimation(w.scale);
    // Frame 0 shows the start and frame colorDuration the target, so a fade over 20 frames takes
    // 21 updates. The count then passes the duration and the colour rests.
    if (w.colorDuration >= 0 && w.colorFrame <= w.colorDuration) {
      // Handling frame 0 apart also keeps a duration of 0 from reaching the division.
      if (w.colorFrame == 0) {
        std::memcpy(w.color, w.colorStart, sizeof w.color);
      } else {
        // Alpha going from 0 to 128 over 30 frames stands at 64 on frame 15.
        float t = static_cast<float>(w.colorFrame) / static_cast<float>(w.colorDuration);
        for (int c = 0; c < 4; ++c) w.color[c] = w.colorStart[c] + t * (w.colorTarget[c] - w.colorStart[c]);
      }
      w.colorFrame += 1;
      // A pulse turns at each end, holding that colour for two frames.
      if ((w.flags & WidgetPingPong) && w.colorFrame > w.colorDuration) {
        // Swapping the ends and starting over runs the same fade backwards. With a duration of 20,
        // a full pulse takes 42 updates.
        w.colorFrame = 0;
        for (int c = 0; c < 4; ++c) {
          float s = w.colorStart[c];
          w.colorStart[c] = w.colorTarget[c];
          w.colorTarget[c] = s;
        }
      }
    }
    w.reveal += w.revealSpeed;
    if (w.flags & WidgetClosing) {
      // A lifetime of 3 counts 2, 1, 0 and the widget goes in the third update. A move that ends
      // earlier removes it sooner.
      if (w.lifetime > 0) {
        w.lifetime -= 1;
        if (w.lifetime == 0) w.flags &= ~WidgetActive;
      } else if (w.color[3] < 0.0f || w.scale.current.x < 0.0f || w.scale.current.y < 0.0f) {
        w.flags &= ~WidgetActive;
      }
    }
  }
}

void DrawWidgets() {
  for (const MenuWidget& w : menuWidgets) {
    if (!(w.flags & WidgetActive)) continue;
    const float x = w.move.current.x, y = w.move.current.y;
    const uint32_t color = PackColorF(w.color[0], w.color[1], w.color[2], w.color[3]);
    // A widget without a size can still show text, which is handled separately below.
    if (w.width != 0 && w.height != 0) {
      const int rw = static_cast<int>(static_cast<float>(w.width) * w.scale.current.x);
      const int rh = static_cast<int>(static_cast<float>(w.height) * w.scale.current.y);
      // Column and row of the anchor: 0 left/top, 1 centre, 2 right/bottom.
      const int column = w.anchor % 3, row = w.anchor / 3;
      float left = x, top = y;
      // Anchor 5 is column 2, row 1: a 100x40 rectangle at (300, 200) starts at (200, 180). An
      // anchor outside 0 to 8 is treated as top-left.
      if (w.anchor >= 0 && w.anchor <= 8) {
        if (column == 1) left = x - static_cast<float>(rw / 2);
        if (column == 2) left = x - static_cast<float>(rw);
        if (row == 1) top = y - static_cast<float>(rh / 2);
        if (row == 2) top = y - static_cast<float>(rh);
      }
      const int cx = static_cast<int>(left), cy = static_cast<int>(top);
      if (w.texture) {
        DrawSpriteBlend(cx, cy, rw, rh, w.texture, w.source[0], w.source[1], w.source[2], w.source[3], 16, color);
      } else {
        DrawRect(cx, cy, rw, rh, 16, color);
      }
    }
    // Text sits by its top-left corner at the position; the anchor is the rectangle's.
    if (w.flags & WidgetHasText) {
      // The table is read at each draw, so a change of language shows at once without setting the
      // text again.
      const char* text = w.textId >= 0 ? Tx(static_cast<TextId>(w.textId)).c_str() : w.text;
      // Text takes the widget's colour and position, but its size stays 1.0 whatever the scale
      // animation does.
      DrawText(text, static_cast<int>(x), static_cast<int>(y), 1.0f, 16, color, w.reveal);
    }
  }
}

}  // namespace nimbrel
