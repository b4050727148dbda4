// The heroine's two pose sheets and the enemy creature's sheet. Both characters
// are drawn from a jointed puppet: a pose gives the hip, the body lean and the
// limb angles, and the puppet lays the parts over each other with a dark rim so
// the silhouettes stay clear against the meadow. Cells face -x (the engine
// mirrors them for +x) and stand on the cell's bottom edge.
#include <algorithm>
#include <cmath>
#include <string>

#include "assetgen.h"
#include "draw.h"
#include "figures.h"

namespace nimbrel::assetgen {

namespace {

// Angles in the pose data are in degrees. Multiplying by this gives the radians that std::sin,
// std::cos and cairo_rotate expect.
constexpr double kDeg = M_PI / 180.0;
constexpr Rgba kLine = Hex(0x3A2340);

// ---------------------------------------------------------------------------
// The heroine.

struct Pose {
  // Nothing pins the feet to the ground, so hipY has to suit the leg angles. A straight leg is 21
  // + 21 = 42 long, so lower the hip when the legs spread, or the feet hang in the air.
  double hipX = 0, hipY = 44;     // hip point above the feet origin (pixels, y up)
  double lean = 0;                // body lean in degrees, positive forward
  double head = 0;                // head tilt
  // armPoints adds the body lean to the shoulder angle, so changing lean in a pose also moves both
  // arms. The leg angles below do not take the lean.
  double armNear[2] = {20, 30};   // shoulder angle from straight down (positive forward), elbow bend
  double armFar[2] = {-15, 20};
  double legNear[2] = {4, 0};     // hip angle from straight down (positive forward), knee bend (backward)
  double legFar[2] = {-4, 0};
  // Measured on the cell itself: neither the lean nor the arm angles are added, so the blade keeps
  // its direction when the arm is re-posed.
  double sword = -40;             // blade direction in degrees: 0 forward, 90 up
  double wing = 0.4;              // 0 folded .. 1 spread wide
  double skirt = 0.3;             // hem flare
  // The order matters. The smear is thinnest at arcFrom and widest at arcTo, so arcTo belongs at
  // or near the sword angle.
  double arcFrom = 0, arcTo = 0;  // a swing smear between these blade angles (none when equal)
  // SwingArc takes up to 20 off this for the inner edge, so it must stay above 20. The blade tip
  // lies 42 from the hand, which puts the default just outside it.
  double arcRadius = 44;          // its outer radius around the hand
  bool eyesClosed = false;
  bool mouthOpen = false;
};

struct Pt {
  double x, y;
};
// Steps len away from a, with y pointing up. Angle 0 goes down, 90 forward, 180 up and 270 back,
// so from (0, 44) a length of 21 at 90 gives (21, 44).
Pt Add(Pt a, double len, double angleDeg) {  // angle measured from straight down, positive forward
  return {a.x + len * std::sin(angleDeg * kDeg), a.y - len * std::cos(angleDeg * kDeg)};
}

class Puppet {
 public:
  // Puts the local origin on the cell's centre line, 4 pixels above the bottom edge of a 128 pixel
  // cell. Callers that pass -64 and -124 get the origin at (0, 0) of the current cairo transform.
  Puppet(cairo_t* cr, double cellX, double cellY) : cr_(cr), cx_(cellX + 64), cy_(cellY + 124) {}

  // Local frame: x forward, y up, origin between the feet. The cell faces -x.
  double X(double x) const { return cx_ - x; }
  // Flips y because cairo's y grows downward. X above flips x in the same way, so forward in the
  // local frame is left on the cell.
  double Y(double y) const { return cy_ - y; }

  // Draws a two-part limb from a through the joint b to c, w0 wide above the joint and w1 below
  // it. Both parts get their dark pass before either gets its colour, otherwise the rim of the
  // second part would cut a dark line across the joint.
  void Limb(Pt a, Pt b, Pt c, double w0, double w1, Rgba fill) {
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
      SetColor(cr_, pass == 0 ? kLine : fill);
      // The dark pass is 4.4 wider than the fill, which leaves a rim of 2.2 on each side, the same
      // as the line width in Blob.
      const double extra = pass == 0 ? 4.4 : 0;
      cairo_set_line_width(cr_, w0 + extra);
      cairo_move_to(cr_, X(a.x), Y(a.y));
      cairo_line_to(cr_, X(b.x), Y(b.y));
      cairo_stroke(cr_);
      cairo_set_line_width(cr_, w1 + extra);
      cairo_move_to(cr_, X(b.x), Y(b.y));
      cairo_line_to(cr_, X(c.x), Y(c.y));
      cairo_stroke(cr_);
    }
  }

  void Blob(double x, double y, double rx, double ry, Rgba fill) {
    Ellipse(cr_, X(x), Y(y), rx, ry);
    SetColor(cr_, fill);
    // The preserving fill keeps the path for the outline. The plain stroke afterwards clears it,
    // so the next shape starts from an empty path.
    cairo_fill_preserve(cr_);
    SetColor(cr_, kLine);
    cairo_set_line_width(cr_, 2.2);
    cairo_stroke(cr_);
  }

  cairo_t* cr() const { return cr_; }

 private:
  // Borrowed from the caller: the puppet takes no reference and destroys nothing, so the context
  // has to outlive it.
  cairo_t* cr_;
  double cx_, cy_;
};

constexpr Rgba kSkin = Hex(0xFFE2CC);
constexpr Rgba kHair = Hex(0xF2608E);
constexpr Rgba kHairDark = Hex(0xC83E6C);
constexpr Rgba kDress = Hex(0x4C9BEA);
constexpr Rgba kDressLight = Hex(0xFFFFFF);
constexpr Rgba kBoot = Hex(0x8A4E2C);
constexpr Rgba kWing = Hex(0xE8FAFF, 0.9);
constexpr Rgba kWingEdge = Hex(0x3A8CD0);

// Draws one wing as a long upper lobe and a shorter lower one, both starting at root. DrawHeroine
// calls it twice, before and after the body, and the far wing gets a duller blue and a 10 degree
// turn towards upright so that it shows beside the near one.
void Wing(Puppet& p, Pt root, double spread, double lean, bool far) {
  cairo_t* cr = p.cr();
  // Two feathered lobes sweeping back and up from the shoulder blades.
  const double base = 180 + 35 + 40 * spread - lean * 0.6;  // pointing back and up
  // With spread 1 and no lean the base is 255, so the near wing's lobes point to 230 (back and up)
  // and 273 (back, a touch below level). With spread 0 they point to 190 and 233, much steeper.
  // The length factor grows from 0.8 to 1.15 over the same range.
  for (int lobe = 0; lobe < 2; ++lobe) {
    const double ang = (lobe == 0 ? base - 25 : base + 18) + (far ? -10 : 0);
    const double len = (lobe == 0 ? 44 : 32) * (0.8 + 0.35 * spread);
    const Pt tip = Add(root, len, ang);
    const Pt side1 = Add(root, len * 0.55, ang - 32);
    const Pt side2 = Add(root, len * 0.6, ang + 30);
    cairo_new_path(cr);
    cairo_move_to(cr, p.X(root.x), p.Y(root.y));
    cairo_curve_to(cr, p.X(side1.x), p.Y(side1.y), p.X(tip.x), p.Y(tip.y), p.X(tip.x), p.Y(tip.y));
    // scalloped trailing edge
    const int feathers = 4;
    // Walks the straight line from the tip to side2 in four equal steps, ending exactly on side2,
    // which the closing curve relies on.
    for (int f = 1; f <= feathers; ++f) {
      const double t = f / double(feathers);
      const Pt q = {tip.x + (side2.x - tip.x) * t, tip.y + (side2.y - tip.y) * t};
      // A point slightly before q on that line, pushed 1.5 forward and 2.5 down. Used as both
      // control points, it pulls the curve off the line and makes one scallop.
      const Pt mid = {(q.x + tip.x + (side2.x - tip.x) * (t - 0.5 / feathers)) / 2 + 1.5,
                      (q.y + tip.y + (side2.y - tip.y) * (t - 0.5 / feathers)) / 2 - 2.5};
      cairo_curve_to(cr, p.X(mid.x), p.Y(mid.y), p.X(mid.x), p.Y(mid.y), p.X(q.x), p.Y(q.y));
    }
    // The first control point is the current point and the second is the end point, so this is a
    // straight edge back to the root.
    cairo_curve_to(cr, p.X(side2.x), p.Y(side2.y), p.X(root.x), p.Y(root.y), p.X(root.x), p.Y(root.y));
    cairo_close_path(cr);
    SetColor(cr, far ? Hex(0xA8D4F0, 0.9) : kWing);
    cairo_fill_preserve(cr);
    SetColor(cr, kWingEdge);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
  }
}

// Draws the sword in its own frame, with the hand at 0: the blade runs from 6 to 42 along the
// angle, the guard crosses at 5 and the grip reaches back to -6. The hand blob that DrawHeroine
// draws afterwards covers the middle of the grip.
void Sword(Puppet& p, Pt hand, double angle) {
  cairo_t* cr = p.cr();
  const double c = std::cos(angle * kDeg), s = std::sin(angle * kDeg);
  // Turns blade coordinates into the puppet's local frame. At angle 90, at(42, 0) is the point 42
  // straight above the hand.
  auto at = [&](double along, double across) {
    return Pt{hand.x + c * along - s * across, hand.y + s * along + c * across};
  };
  // blade
  const Pt b0 = at(6, -2.6), b1 = at(35, -2.2), tip = at(42, 0), b2 = at(35, 2.2), b3 = at(6, 2.6);
  cairo_new_path(cr);
  cairo_move_to(cr, p.X(b0.x), p.Y(b0.y));
  cairo_line_to(cr, p.X(b1.x), p.Y(b1.y));
  cairo_line_to(cr, p.X(tip.x), p.Y(tip.y));
  cairo_line_to(cr, p.X(b2.x), p.Y(b2.y));
  cairo_line_to(cr, p.X(b3.x), p.Y(b3.y));
  cairo_close_path(cr);
  SetColor(cr, Hex(0xEEF4FF));
  cairo_fill_preserve(cr);
  SetColor(cr, kLine);
  cairo_set_line_width(cr, 1.8);
  cairo_stroke(cr);
  const Pt e0 = at(8, 0), e1 = at(37, 0);
  cairo_move_to(cr, p.X(e0.x), p.Y(e0.y));
  cairo_line_to(cr, p.X(e1.x), p.Y(e1.y));
  SetColor(cr, Hex(0x9CB4DA));
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  // guard and grip
  const Pt g0 = at(5, -7), g1 = at(5, 7), h0 = at(-6, 0), h1 = at(4, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Guard and grip are each stroked twice, wide in the line colour and then narrower in their own.
  // For the guard, 5.5 under 3 leaves a rim of 1.25.
  SetColor(cr, kLine);
  cairo_set_line_width(cr, 5.5);
  cairo_move_to(cr, p.X(g0.x), p.Y(g0.y));
  cairo_line_to(cr, p.X(g1.x), p.Y(g1.y));
  cairo_stroke(cr);
  SetColor(cr, Hex(0xF4C430));
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, p.X(g0.x), p.Y(g0.y));
  cairo_line_to(cr, p.X(g1.x), p.Y(g1.y));
  cairo_stroke(cr);
  SetColor(cr, kLine);
  cairo_set_line_width(cr, 5);
  cairo_move_to(cr, p.X(h0.x), p.Y(h0.y));
  cairo_line_to(cr, p.X(h1.x), p.Y(h1.y));
  cairo_stroke(cr);
  SetColor(cr, Hex(0x7A3A8C));
  cairo_set_line_width(cr, 2.6);
  cairo_move_to(cr, p.X(h0.x), p.Y(h0.y));
  cairo_line_to(cr, p.X(h1.x), p.Y(h1.y));
  cairo_stroke(cr);
}

// Builds the crescent as a single polygon: out along the full radius from one angle to the other,
// then back along an inner edge. It has no outline, so it reads as light rather than as an object.
void SwingArc(Puppet& p, Pt centre, double from, double to, double radius) {
  cairo_t* cr = p.cr();
  // A pale crescent behind the blade: the sweep the eye remembers.
  const int steps = 24;
  cairo_new_path(cr);
  for (int i = 0; i <= steps; ++i) {
    const double a = (from + (to - from) * i / steps) * kDeg;
    const double r = radius;
    // With no current point after cairo_new_path, the first cairo_line_to acts as a move, so the
    // loop needs no special first step.
    cairo_line_to(cr, p.X(centre.x + r * std::cos(a)), p.Y(centre.y + r * std::sin(a)));
  }
  for (int i = steps; i >= 0; --i) {
    const double t = i / double(steps);
    const double a = (from + (to - from) * t) * kDeg;
    // The inner edge meets the outer one at the from angle, where t is 0, and lies 20 inside it at
    // the to angle. With radius 32 the band narrows from 20 wide at the blade to nothing.
    const double r = radius - 20 * t;
    cairo_line_to(cr, p.X(centre.x + r * std::cos(a)), p.Y(centre.y + r * std::sin(a)));
  }
  cairo_close_path(cr);
  SetColor(cr, Hex(0xBFF0FF, 0.55));
  cairo_fill(cr);
}

// Computes the joints from the pose and then paints from back to front: far wing and limbs, skirt
// and bodice, near wing, near leg, head, smear, sword and near arm. Later parts cover earlier
// ones, so the order of the calls decides what is in front.
void DrawHeroine(cairo_t* cr, double cellX, double cellY, const Pose& pose) {
  Puppet p(cr, cellX, cellY);
  const Pt hip{pose.hipX, pose.hipY};
  // 180 minus the lean points up and, for a positive lean, forward. A lean of 16 puts the neck
  // about 7 ahead of the hip and 25 above it.
  const Pt neck = Add(hip, 26, 180 - pose.lean);
  const Pt shoulderNear = Add(neck, 3, pose.lean);
  const Pt shoulderFar = Add(neck, 3, pose.lean);
  // Goes 6 down from the neck and then 5 backwards at right angles to that, so the wings stay on
  // the back as the body leans.
  const Pt wingRoot = Add(Add(neck, 6, pose.lean), 5, pose.lean - 90);

  // The elbow bend adds to the shoulder angle. In the idle pose (28, 40, no lean) the upper arm
  // points to 28 and the forearm to 68, which puts the hand about 20 ahead of the shoulder and 18
  // below it.
  auto armPoints = [&](Pt shoulder, const double* a, Pt& elbow, Pt& hand) {
    elbow = Add(shoulder, 14, a[0] + pose.lean);
    hand = Add(elbow, 14, a[0] + a[1] + pose.lean);
  };
  // The knee bend is subtracted, so a positive value swings the shin back. With (2, 18) the thigh
  // points to 2 and the shin to -16.
  auto legPoints = [&](const double* l, Pt& knee, Pt& foot) {
    knee = Add(hip, 21, l[0]);
    foot = Add(knee, 21, l[0] - l[1]);
  };

  // far side first
  Wing(p, wingRoot, pose.wing, pose.lean, true);
  Pt kneeF, footF, kneeN, footN;
  legPoints(pose.legFar, kneeF, footF);
  legPoints(pose.legNear, kneeN, footN);
  // The far limbs are a little thinner and use a darker skin tone than the near ones, which
  // separates them where they cross.
  p.Limb(hip, kneeF, footF, 8, 7.5, Hex(0xE6CDBB));
  p.Blob(footF.x + 2, footF.y + 1, 6.5, 4.5, Hex(0x6E3C20));
  Pt elbowF, handF;
  armPoints(shoulderFar, pose.armFar, elbowF, handF);
  p.Limb(shoulderFar, elbowF, handF, 6.5, 6, Hex(0xE6CDBB));

  // skirt and bodice
  {
    const double l = pose.lean * kDeg;
    auto rot = [&](double x, double y) {  // around the hip, y up, lean tips the top forward
      return Pt{hip.x + x * std::cos(l) + y * std::sin(l), hip.y - x * std::sin(l) + y * std::cos(l)};
    };
    // The half width of the hem runs from 14 to 23 as skirt goes from 0 to 1. The hem also tips:
    // at 1 its back edge is at -16 and its front edge at -12, relative to the hip.
    const double flare = 14 + 9 * pose.skirt;
    const Pt w0 = rot(-8, 8), w1 = rot(8, 8), hem0 = rot(-flare, -14 - 2 * pose.skirt),
             hem1 = rot(flare, -14 + 2 * pose.skirt);
    cairo_new_path(cr);
    cairo_move_to(cr, p.X(w0.x), p.Y(w0.y));
    cairo_line_to(cr, p.X(w1.x), p.Y(w1.y));
    cairo_curve_to(cr, p.X(w1.x + 4), p.Y(w1.y - 8), p.X(hem1.x), p.Y(hem1.y + 6), p.X(hem1.x), p.Y(hem1.y));
    // ruffled hem
    for (int i = 1; i <= 5; ++i) {
      const double t = i / 5.0;
      const Pt q{hem1.x + (hem0.x - hem1.x) * t, hem1.y + (hem0.y - hem1.y) * t};
      // The middle of each of the five ruffles, dropped by 4. For i = 1 the ruffle ends at 0.2 of
      // the hem and this point sits at 0.1, so the cloth bulges down between the two ends.
      const Pt m{hem1.x + (hem0.x - hem1.x) * (t - 0.1), hem1.y + (hem0.y - hem1.y) * (t - 0.1) - 4};
      cairo_curve_to(cr, p.X(m.x), p.Y(m.y), p.X(m.x), p.Y(m.y), p.X(q.x), p.Y(q.y));
    }
    cairo_curve_to(cr, p.X(hem0.x), p.Y(hem0.y + 6), p.X(w0.x - 4), p.Y(w0.y - 8), p.X(w0.x), p.Y(w0.y));
    cairo_close_path(cr);
    SetColor(cr, kDress);
    cairo_fill_preserve(cr);
    SetColor(cr, kLine);
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
    // apron stripe
    const Pt a0 = rot(-3, 6), a1 = rot(3, 6), a2 = rot(7, -12), a3 = rot(-7, -12);
    cairo_move_to(cr, p.X(a0.x), p.Y(a0.y));
    cairo_line_to(cr, p.X(a1.x), p.Y(a1.y));
    cairo_line_to(cr, p.X(a2.x), p.Y(a2.y));
    cairo_line_to(cr, p.X(a3.x), p.Y(a3.y));
    cairo_close_path(cr);
    SetColor(cr, Hex(0xFFFFFF, 0.9));
    cairo_fill(cr);
    // bodice
    const Pt t0 = rot(-7, 6), t1 = rot(7, 6), t2 = rot(6, 25), t3 = rot(-6, 25);
    cairo_new_path(cr);
    cairo_move_to(cr, p.X(t0.x), p.Y(t0.y));
    cairo_line_to(cr, p.X(t1.x), p.Y(t1.y));
    cairo_curve_to(cr, p.X(t1.x + 1), p.Y(t1.y + 10), p.X(t2.x + 2), p.Y(t2.y), p.X(t2.x), p.Y(t2.y));
    cairo_line_to(cr, p.X(t3.x), p.Y(t3.y));
    cairo_curve_to(cr, p.X(t3.x - 2), p.Y(t3.y), p.X(t0.x - 1), p.Y(t0.y + 10), p.X(t0.x), p.Y(t0.y));
    cairo_close_path(cr);
    SetColor(cr, kDressLight);
    cairo_fill_preserve(cr);
    SetColor(cr, kLine);
    // The line width is still the 2.2 set for the skirt, as the apron in between is only filled.
    // Changing the width in between would change this outline too.
    cairo_stroke(cr);
    // sash
    const Pt s0 = rot(-7.5, 5), s1 = rot(7.5, 5), s2 = rot(7.5, 10), s3 = rot(-7.5, 10);
    cairo_move_to(cr, p.X(s0.x), p.Y(s0.y));
    cairo_line_to(cr, p.X(s1.x), p.Y(s1.y));
    cairo_line_to(cr, p.X(s2.x), p.Y(s2.y));
    cairo_line_to(cr, p.X(s3.x), p.Y(s3.y));
    cairo_close_path(cr);
    SetColor(cr, Hex(0xF2608E));
    cairo_fill(cr);
  }
  // The near wing goes over the bodice but under the near leg, head and near arm, so it cannot
  // hide the face or the sword hand.
  Wing(p, wingRoot, pose.wing, pose.lean, false);

  // near leg with its boot
  p.Limb(hip, kneeN, footN, 8.5, 8, kSkin);
  {
    // Continues from the knee in the direction of the shin, so it lies on the leg at any bend. It
    // starts 9 down the 21 long shin, leaving the lower 12 for the boot.
    const Pt bootTop = Add(kneeN, 9, pose.legNear[0] - pose.legNear[1]);
    // The foot is passed twice because a boot shaft has no second joint. The zero-length second
    // part is drawn as a round dot on the ankle, thanks to the round line caps.
    p.Limb(bootTop, footN, footN, 9, 9, kBoot);
    p.Blob(footN.x + 2.5, footN.y + 1, 7, 4.8, kBoot);
  }
  {
    const Pt bootTopF = Add(kneeF, 9, pose.legFar[0] - pose.legFar[1]);
    (void)bootTopF;
  }

  // head
  const Pt headC = Add(neck, 15, pose.lean * 0.6 + pose.head + 180);
  const double hx = headC.x, hy = headC.y;
  // back hair and ponytail
  {
    // Has to match the angle used for headC. A positive tilt turns the drawing clockwise on the
    // cell, so the face lifts while the crown goes back, in step with the shifted centre.
    const double tilt = (pose.lean * 0.6 + pose.head) * kDeg;
    cairo_save(cr);
    // From here to the restore the coordinates are plain cairo ones around the head centre: y
    // grows downward and the face is at negative x. The puppet's X and Y must not be used inside
    // this block.
    cairo_translate(cr, p.X(hx), p.Y(hy));
    cairo_rotate(cr, tilt);
    cairo_new_path(cr);
    // The ponytail comes first so that the round hair shape drawn next covers its root.
    cairo_move_to(cr, 8, -8);
    cairo_curve_to(cr, 30, -14, 34, 6, 26, 22);
    cairo_curve_to(cr, 22, 12, 18, 6, 10, 4);
    cairo_close_path(cr);
    SetColor(cr, kHairDark);
    cairo_fill_preserve(cr);
    SetColor(cr, kLine);
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
    Ellipse(cr, 0, 0, 17, 16);
    SetColor(cr, kHair);
    cairo_fill_preserve(cr);
    SetColor(cr, kLine);
    cairo_stroke(cr);
    // face (front lower quarter, facing -x on the cell)
    cairo_new_path(cr);
    cairo_move_to(cr, -15.5, -2);
    cairo_curve_to(cr, -16, 10, -6, 15, 2, 14);
    cairo_curve_to(cr, 6, 10, 4, 0, 0, -3);
    cairo_curve_to(cr, -5, -5, -12, -5, -15.5, -2);
    cairo_close_path(cr);
    SetColor(cr, kSkin);
    cairo_fill(cr);
    // fringe
    cairo_new_path(cr);
    // Overlaps the top of the face, which has no outline of its own, and so gives it a clean edge
    // at the brow.
    cairo_move_to(cr, -17, -1);
    cairo_curve_to(cr, -16, -16, 2, -20, 10, -10);
    cairo_curve_to(cr, 4, -8, -2, -6, -4, -1);
    cairo_curve_to(cr, -7, -4, -9, -4, -11, 1);
    cairo_curve_to(cr, -13, -2, -15, -2, -17, -1);
    cairo_close_path(cr);
    SetColor(cr, kHair);
    cairo_fill_preserve(cr);
    SetColor(cr, kLine);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    // eye
    if (pose.eyesClosed) {
      cairo_move_to(cr, -12, 4);
      cairo_curve_to(cr, -10, 6.5, -7, 6.5, -5, 4);
      SetColor(cr, kLine);
      cairo_set_line_width(cr, 1.8);
      cairo_stroke(cr);
    } else {
      Ellipse(cr, -8.5, 4, 2.8, 4.2);
      SetColor(cr, Hex(0x3A2A6A));
      cairo_fill(cr);
      Ellipse(cr, -9.3, 2.6, 1.1, 1.5);
      SetColor(cr, Hex(0xFFFFFF));
      cairo_fill(cr);
    }
    // cheek and mouth
    Ellipse(cr, -4.5, 9.5, 2.6, 1.5);
    SetColor(cr, Hex(0xFF8AA8, 0.6));
    cairo_fill(cr);
    if (pose.mouthOpen) {
      Ellipse(cr, -12.5, 10.5, 1.8, 1.6);
      SetColor(cr, Hex(0x8A2040));
      cairo_fill(cr);
    } else {
      cairo_move_to(cr, -14, 10);
      cairo_line_to(cr, -11.5, 10.6);
      SetColor(cr, kLine);
      cairo_set_line_width(cr, 1.2);
      cairo_stroke(cr);
    }
    // ribbon
    StarPath(cr, 9, -10, 6, 3, 4, 0.4);
    SetColor(cr, Hex(0xFFF06A));
    cairo_fill_preserve(cr);
    SetColor(cr, kLine);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // Drops the head's shift and tilt. The arm and sword below use the puppet's coordinates and
    // would land in the wrong place without this.
    cairo_restore(cr);
  }

  // near arm and the sword
  Pt elbowN, handN;
  armPoints(shoulderNear, pose.armNear, elbowN, handN);
  // Poses without a smear leave both angles at 0. It is drawn before the sword so that the blade
  // lies on top of it.
  if (pose.arcFrom != pose.arcTo) SwingArc(p, handN, pose.arcFrom, pose.arcTo, pose.arcRadius);
  // True for a blade pointing up and back, roughly between 102 and 168 degrees. The wind-ups at
  // 150 and 160 go behind the near arm, while 100 and 185 stay in front. The head is already
  // painted, so the blade still covers it in both cases.
  const bool swordBehind = std::sin(pose.sword * kDeg) > 0.2 && std::cos(pose.sword * kDeg) < -0.2;
  if (swordBehind) Sword(p, handN, pose.sword);
  p.Limb(shoulderNear, elbowN, handN, 7, 6.5, kSkin);
  {
    // puffed sleeve
    p.Blob(shoulderNear.x, shoulderNear.y - 1, 6, 5.5, kDressLight);
  }
  if (!swordBehind) Sword(p, handN, pose.sword);
  // Drawn last so that the fist closes over the grip, whether the sword went before or after the
  // arm.
  p.Blob(handN.x, handN.y, 3.6, 3.6, kSkin);
}

// Poses by cell, row by row; each named for the frames that show it.
Pose HeroinePose(int sheet, int cell) {
  Pose q;
  auto arm = [](double* a, double s, double e) {
    a[0] = s;
    a[1] = e;
  };
  auto leg = [](double* l, double h, double k) {
    l[0] = h;
    l[1] = k;
  };
  if (sheet == 0) {
    switch (cell) {
      case 0:  // idle: at the ready
        arm(q.armNear, 28, 40); arm(q.armFar, -20, 30); leg(q.legNear, 8, 4); leg(q.legFar, -8, 2);
        q.sword = 35; q.hipY = 42; q.wing = 0.35;
        break;
      case 1:  // walk, passing
        arm(q.armNear, 20, 45); arm(q.armFar, -10, 30); leg(q.legNear, 2, 18); leg(q.legFar, -4, 4);
        q.sword = 30; q.hipY = 43; q.lean = 6; q.wing = 0.3;
        break;
      // The stride lowers the hip to 40, since slanted legs reach less far down: the ankles end
      // about 1.4 and 3.5 above the ground line. The next cell swaps the leg angles, so both steps
      // keep the same height.
      case 2:  // walk, near foot forward
        arm(q.armNear, 10, 45); arm(q.armFar, 10, 30); leg(q.legNear, 26, 6); leg(q.legFar, -22, 14);
        q.sword = 25; q.hipY = 40; q.lean = 8; q.wing = 0.3; q.skirt = 0.6;
        break;
      case 3:  // walk, far foot forward
        arm(q.armNear, 32, 40); arm(q.armFar, -24, 30); leg(q.legNear, -22, 14); leg(q.legFar, 26, 6);
        q.sword = 40; q.hipY = 40; q.lean = 8; q.wing = 0.3; q.skirt = 0.6;
        break;
      case 4:  // first strike, wind-up
        arm(q.armNear, 150, 40); arm(q.armFar, 30, 40); leg(q.legNear, 18, 10); leg(q.legFar, -18, 6);
        q.sword = 150; q.hipY = 40; q.lean = -10; q.wing = 0.5;
        break;
      case 5:  // first strike, swing
        arm(q.armNear, 100, 25); arm(q.armFar, -30, 20); leg(q.legNear, 26, 8); leg(q.legFar, -24, 10);
        // The smear ends at 40, the same angle as the sword, so its wide end lies along the blade.
        q.sword = 40; q.hipY = 39; q.lean = 8; q.wing = 0.6; q.arcFrom = 140; q.arcTo = 40; q.skirt = 0.7;
        break;
      case 6:  // first strike, follow-through lunge
        arm(q.armNear, 55, 0); arm(q.armFar, -45, 20); leg(q.legNear, 36, 12); leg(q.legFar, -32, 6);
        q.sword = -65; q.hipY = 35; q.lean = 16; q.wing = 0.7; q.arcFrom = 10; q.arcTo = -65; q.skirt = 0.8;
        // The hand is about 34 ahead of the centre here, so a radius of 32 reaches about 66, or 60
        // after the 0.9 scaling in MakePlayerSheets. The default 44 would reach about 71 and be
        // cut off at the cell edge, 64 from the centre.
        q.arcRadius = 32;
        break;
      case 7:  // first strike, recovery
        arm(q.armNear, 40, 20); arm(q.armFar, -20, 30); leg(q.legNear, 20, 16); leg(q.legFar, -16, 10);
        q.sword = -30; q.hipY = 38; q.lean = 10; q.wing = 0.45;
        break;
      // At -150 the blade points back and down. With this hip height and lean its tip ends about 2
      // above the ground line, so lowering the hip further would push it into the ground.
      case 8:  // rising strike, crouched wind-up with the blade low behind
        arm(q.armNear, -30, 10); arm(q.armFar, 30, 40); leg(q.legNear, 40, 60); leg(q.legFar, -10, 50);
        q.sword = -150; q.hipY = 30; q.lean = 26; q.wing = 0.5; q.skirt = 0.5;
        break;
      case 9:  // rising strike, the blade sweeping up
        arm(q.armNear, 50, 5); arm(q.armFar, 10, 30); leg(q.legNear, 26, 30); leg(q.legFar, -12, 20);
        // The smear starts at -150, the blade angle of the wind-up cell before it, and ends where
        // the blade is now, which links the two frames.
        q.sword = -50; q.hipY = 36; q.lean = 16; q.wing = 0.6; q.arcFrom = -150; q.arcTo = -50;
        break;
      case 10:  // rising strike, the cut upward
        arm(q.armNear, 160, 0); arm(q.armFar, -30, 10); leg(q.legNear, 6, 0); leg(q.legFar, -16, 10);
        q.sword = 70; q.hipY = 40; q.lean = -6; q.wing = 0.85; q.arcFrom = -30; q.arcTo = 85; q.skirt = 0.7;
        break;
      case 11:  // rising strike, held high on tiptoe
        arm(q.armNear, 175, 10); arm(q.armFar, -40, 20); leg(q.legNear, 4, 0); leg(q.legFar, -10, 16);
        q.sword = 100; q.hipY = 40; q.lean = -8; q.wing = 0.8;
        break;
      case 12:  // jumping strike, wind-up in the air
        arm(q.armNear, 165, 30); arm(q.armFar, 20, 50); leg(q.legNear, 50, 80); leg(q.legFar, 20, 90);
        q.sword = 160; q.hipY = 54; q.lean = -14; q.wing = 0.9; q.skirt = 0.8;
        break;
      case 13:  // jumping strike, the cut
        arm(q.armNear, 75, 10); arm(q.armFar, -30, 40); leg(q.legNear, 40, 70); leg(q.legFar, 10, 80);
        q.sword = -50; q.hipY = 50; q.lean = 10; q.wing = 1.0; q.arcFrom = 120; q.arcTo = -50; q.skirt = 0.8;
        q.arcRadius = 32;
        break;
      case 14:  // jumping strike, follow-through
        arm(q.armNear, 45, -5); arm(q.armFar, -50, 30); leg(q.legNear, 30, 60); leg(q.legFar, 0, 70);
        q.sword = -85; q.hipY = 54; q.lean = 18; q.wing = 0.9; q.arcFrom = -30; q.arcTo = -85; q.arcRadius = 36;
        break;
      default:  // jump: knees up, wings open
        arm(q.armNear, 60, 60); arm(q.armFar, -60, 40); leg(q.legNear, 50, 90); leg(q.legFar, 10, 70);
        q.sword = -140; q.hipY = 54; q.lean = 4; q.wing = 1.0; q.skirt = 0.9;
        break;
    }
  } else {
    switch (cell) {
      case 0:  // dash strike, wind-up: low and driving forward
        arm(q.armNear, -60, 20); arm(q.armFar, 40, 50); leg(q.legNear, 45, 50); leg(q.legFar, -40, 20);
        q.sword = 185; q.hipY = 34; q.lean = 34; q.wing = 0.2; q.skirt = 0.8;
        break;
      case 1:  // dash strike, the thrust
        arm(q.armNear, 90, 20); arm(q.armFar, -60, 10); leg(q.legNear, 45, 10); leg(q.legFar, -45, 10);
        q.sword = 35; q.hipY = 32; q.lean = 14; q.wing = 0.4; q.arcFrom = 75; q.arcTo = 35; q.skirt = 0.9;
        q.arcRadius = 32;
        break;
      case 2:  // glide: body stretched out, wings spread wide
        arm(q.armNear, 120, 0); arm(q.armFar, 100, 10); leg(q.legNear, -40, 10); leg(q.legFar, -50, 20);
        // The lean of 62 carries the neck about 23 ahead of the hip, so the hip moves back by 6 to
        // keep the stretched body nearer the middle of the cell.
        q.sword = 10; q.hipX = -6; q.hipY = 42; q.lean = 62; q.wing = 1.0; q.skirt = 1.0;
        break;
      case 3:  // hover and charge: the blade raised to the sky
        arm(q.armNear, 175, -5); arm(q.armFar, 150, 20); leg(q.legNear, 6, 24); leg(q.legFar, -6, 30);
        q.sword = 90; q.hipY = 40; q.lean = -4; q.wing = 1.0; q.eyesClosed = true; q.skirt = 0.8;
        break;
      case 4:  // air rising strike, gathering
        arm(q.armNear, -20, 30); arm(q.armFar, 30, 50); leg(q.legNear, 60, 90); leg(q.legFar, 30, 100);
        q.sword = -110; q.hipY = 54; q.lean = 20; q.wing = 0.8; q.skirt = 0.9;
        break;
      case 5:  // air rising strike, the cut
        arm(q.armNear, 165, 0); arm(q.armFar, -30, 20); leg(q.legNear, 10, 20); leg(q.legFar, -20, 30);
        q.sword = 70; q.hipY = 40; q.lean = -10; q.wing = 1.0; q.arcFrom = -100; q.arcTo = 75; q.skirt = 0.9;
        break;
      case 6:  // air rising strike, over the top
        arm(q.armNear, 190, 10); arm(q.armFar, -20, 30); leg(q.legNear, 20, 40); leg(q.legFar, -10, 50);
        q.sword = 130; q.hipY = 42; q.lean = -18; q.wing = 0.9;
        break;
      case 7:  // air rising strike, coming down
        arm(q.armNear, 70, 30); arm(q.armFar, -40, 30); leg(q.legNear, 30, 40); leg(q.legFar, 0, 50);
        q.sword = 35; q.hipY = 52; q.lean = 6; q.wing = 0.7;
        break;
      case 8:  // spinning curl
        arm(q.armNear, 70, 40); arm(q.armFar, 40, 90); leg(q.legNear, 80, 120); leg(q.legFar, 60, 120);
        q.sword = -60; q.hipY = 58; q.lean = 40; q.wing = 0.5; q.skirt = 1.0; q.eyesClosed = true;
        break;
      case 9:  // downward plunge, blade first
        arm(q.armNear, 30, -20); arm(q.armFar, 20, 10); leg(q.legNear, -6, 10); leg(q.legFar, -12, 14);
        // The hip is raised to 60 to make room for the blade below the hand. The tip then ends
        // about 16 above the ground line, a little lower than the two ankles.
        q.sword = -90; q.hipY = 60; q.lean = 6; q.wing = 0.9; q.arcFrom = -30; q.arcTo = -90; q.skirt = 0.2;
        break;
      case 10:  // bouncing off after the plunge
        arm(q.armNear, 50, 40); arm(q.armFar, -50, 40); leg(q.legNear, 40, 70); leg(q.legFar, 0, 60);
        q.sword = -100; q.hipY = 50; q.lean = 10; q.wing = 0.9; q.skirt = 0.9;
        break;
      case 11:  // sliding landing
        arm(q.armNear, -40, 10); arm(q.armFar, 60, 40); leg(q.legNear, 62, 10); leg(q.legFar, -20, 90);
        q.sword = -150; q.hipY = 24; q.lean = -10; q.wing = 0.6; q.skirt = 0.7;
        break;
      case 12:  // a cheer with the sword held high, the arm raised behind the face
        arm(q.armNear, 205, -10); arm(q.armFar, 150, 30); leg(q.legNear, 10, 0); leg(q.legFar, -10, 20);
        q.sword = 80; q.hipY = 42; q.wing = 1.0; q.mouthOpen = true;
        break;
      case 13:  // catching her breath
        arm(q.armNear, 30, 10); arm(q.armFar, 20, 30); leg(q.legNear, 40, 70); leg(q.legFar, -10, 60);
        q.sword = -80; q.hipY = 32; q.lean = 20; q.wing = 0.2; q.eyesClosed = true;
        break;
      case 14:  // lunging thrust through the air
        arm(q.armNear, 85, 15); arm(q.armFar, -60, 20); leg(q.legNear, 10, 60); leg(q.legFar, -40, 30);
        q.sword = 35; q.hipY = 52; q.lean = 16; q.wing = 1.0; q.arcFrom = 60; q.arcTo = 35; q.skirt = 0.9;
        q.arcRadius = 36;
        break;
      default:  // heavy landing: a deep crouch, the blade planted
        arm(q.armNear, 40, -10); arm(q.armFar, -20, 60); leg(q.legNear, 60, 110); leg(q.legFar, -10, 100);
        // The hand is about 28 up and the blade 42 long, so the tip falls below the ground line.
        // The cell clip in MakePlayerSheets cuts it off, which makes the blade look stuck in the
        // ground.
        q.sword = -95; q.hipY = 22; q.lean = 22; q.wing = 0.15; q.skirt = 0.6;
        break;
    }
  }
  return q;
}

// ---------------------------------------------------------------------------
// The enemy: a round, hungry beetle-imp with stubby legs.

struct CritterPose {
  // Lifts the whole figure, legs included, because the legs hang from the body. Negative values
  // lower it.
  double bob = 0;          // body lift
  double squash = 1;       // vertical squash of the body
  double legA = 0, legB = 0;  // leg swing, degrees
  double tilt = 0;         // body tilt
  int eyes = 0;            // 0 open, 1 dizzy, 2 shut tight
  int mouth = 0;           // 0 grin, 1 wide open, 2 chomp
  double arms = 0;         // little arms raised
};

// Draws the creature around the centre of its body, in cairo coordinates with y down and the face
// towards negative x. Legs come first so that the shell hides their upper ends, then the belly,
// spots, horns, arms and face on top.
void DrawCritter(cairo_t* cr, double cellX, double cellY, const CritterPose& q) {
  const double cx = cellX + 64, ground = cellY + 122;
  // Taking the squashed radius off here keeps the underside of the shell at one height. With
  // upright legs the soles end 2 above ground whatever the squash, and only bob moves them.
  const double bodyR = 30, bodyY = ground - 24 - bodyR * q.squash - q.bob;
  auto line = [&](double w) {
    SetColor(cr, kLine);
    cairo_set_line_width(cr, w);
  };
  cairo_save(cr);
  cairo_translate(cr, cx, bodyY);
  // Turns everything drawn afterwards, legs included, about the body centre. A positive tilt is
  // clockwise, so the face lifts and the horns go back, as in the eating pose at 14.
  cairo_rotate(cr, q.tilt * kDeg);
  // legs
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 2; ++i) {
    const double swing = (i == 0 ? q.legA : q.legB) * kDeg;
    // The hip of the leg sits 6 inside the lower edge of the shell and follows the squash, so no
    // gap opens when the body flattens.
    const double hx = i == 0 ? -12 : 12, hy = bodyR * q.squash - 6;
    // A positive swing moves the foot towards positive x, which is backwards for this left-facing
    // figure.
    const double fx = hx + 22 * std::sin(swing), fy = hy + 22 * std::cos(swing);
    for (int pass = 0; pass < 2; ++pass) {
      SetColor(cr, pass == 0 ? kLine : Hex(0x5A3A8A));
      cairo_set_line_width(cr, pass == 0 ? 12 : 7.5);
      cairo_move_to(cr, hx, hy);
      cairo_line_to(cr, fx, fy);
      cairo_stroke(cr);
    }
    Ellipse(cr, fx - 3, fy + 1, 8, 5);
    SetColor(cr, Hex(0xF2B640));
    cairo_fill_preserve(cr);
    line(2.2);
    cairo_stroke(cr);
  }
  // shell with a bright belly
  Ellipse(cr, 0, 0, bodyR * 1.08, bodyR * q.squash);
  cairo_pattern_t* shell = cairo_pattern_create_radial(-10, -14, 4, 0, 0, bodyR * 1.2);
  cairo_pattern_add_color_stop_rgb(shell, 0, 0.78, 0.56, 0.98);
  cairo_pattern_add_color_stop_rgb(shell, 1, 0.42, 0.22, 0.70);
  cairo_set_source(cr, shell);
  cairo_fill_preserve(cr);
  // cairo_set_source holds its own reference, so this gives up just the local one and the pattern
  // lives as long as the context needs it.
  cairo_pattern_destroy(shell);
  line(2.6);
  cairo_stroke(cr);
  Ellipse(cr, -6, 8 * q.squash, bodyR * 0.62, bodyR * 0.55 * q.squash);
  SetColor(cr, Hex(0xE8D2FF));
  cairo_fill(cr);
  // spots on the back
  for (int i = 0; i < 3; ++i) {
    Ellipse(cr, 12 + 6 * i, -16 + 9 * i, 4.5 - i, 4 - i * 0.8);
    SetColor(cr, Hex(0xFFE45A));
    cairo_fill(cr);
  }
  // horns
  for (int i = 0; i < 2; ++i) {
    const double bx = -14 + 14 * i;
    // The horn points are measured from the squashed top of the shell, so the horns ride up and
    // down with it.
    cairo_move_to(cr, bx - 5, -bodyR * q.squash + 5);
    cairo_curve_to(cr, bx - 8, -bodyR * q.squash - 10, bx - 2, -bodyR * q.squash - 16, bx - 6,
                   -bodyR * q.squash - 20);
    cairo_curve_to(cr, bx + 4, -bodyR * q.squash - 12, bx + 5, -bodyR * q.squash - 2, bx + 4,
                   -bodyR * q.squash + 6);
    cairo_close_path(cr);
    SetColor(cr, Hex(0xFFD24A));
    cairo_fill_preserve(cr);
    line(2);
    cairo_stroke(cr);
  }
  // little arms
  for (int i = 0; i < 2; ++i) {
    const double ax = -24 + 8 * i, ay = 4;
    // More arms turns the arm from forward towards up and then back. At 0 the hand is about 10
    // ahead and 6 up; at 70 it is almost straight above the shoulder; at 90 it is 6 behind and 10
    // up.
    const double ang = (-30 - q.arms) * kDeg;
    const double ex = ax - 12 * std::cos(ang), ey = ay + 12 * std::sin(ang);
    for (int pass = 0; pass < 2; ++pass) {
      SetColor(cr, pass == 0 ? kLine : Hex(0x8A5CC8));
      cairo_set_line_width(cr, pass == 0 ? 9 : 5);
      cairo_move_to(cr, ax, ay);
      cairo_line_to(cr, ex, ey);
      cairo_stroke(cr);
    }
  }
  // eyes (the face looks toward -x)
  for (int i = 0; i < 2; ++i) {
    const double ex = -16 + 11 * i, ey = -8;
    Ellipse(cr, ex, ey, 7.5, 9);
    SetColor(cr, Hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    line(2);
    cairo_stroke(cr);
    if (q.eyes == 0) {
      Ellipse(cr, ex - 2.5, ey + 1, 3.4, 4.4);
      SetColor(cr, Hex(0x1A1030));
      cairo_fill(cr);
      Ellipse(cr, ex - 3.5, ey - 1, 1.2, 1.4);
      SetColor(cr, Hex(0xFFFFFF));
      cairo_fill(cr);
    } else if (q.eyes == 1) {
      line(1.8);
      // The two passes run along opposite diagonals and together make a cross, which the single
      // stroke after the loop draws.
      for (int k = 0; k < 2; ++k) {
        cairo_move_to(cr, ex - 4, ey - 4 + 8 * k);
        cairo_line_to(cr, ex + 4, ey + 4 - 8 * k);
      }
      cairo_stroke(cr);
    } else {
      line(2);
      cairo_move_to(cr, ex - 5, ey - 3);
      cairo_line_to(cr, ex + 2, ey);
      cairo_line_to(cr, ex - 5, ey + 3);
      cairo_stroke(cr);
    }
  }
  // mouth with little fangs
  const double mx = -18, my = 8;
  // Clears any leftover path, because all three mouth shapes share the fill and outline that
  // follow.
  cairo_new_path(cr);
  if (q.mouth == 1) {
    Ellipse(cr, mx, my + 3, 9, 8);
  } else if (q.mouth == 2) {
    Ellipse(cr, mx, my + 2, 9, 3.5);
  } else {
    cairo_move_to(cr, mx - 9, my);
    cairo_curve_to(cr, mx - 6, my + 8, mx + 6, my + 8, mx + 9, my);
    cairo_close_path(cr);
  }
  SetColor(cr, Hex(0xB02050));
  cairo_fill_preserve(cr);
  line(2);
  cairo_stroke(cr);
  for (int k = 0; k < 2; ++k) {
    const double fx = mx - 5 + 9 * k;
    // The fangs start higher in the wide open mouth, whose upper edge is at my - 5, and just below
    // my for the other two shapes, so they hang from the upper lip in each case.
    cairo_move_to(cr, fx - 2.5, my + (q.mouth == 1 ? -3 : 0.5));
    cairo_line_to(cr, fx, my + (q.mouth == 1 ? 2 : 4.5));
    cairo_line_to(cr, fx + 2.5, my + (q.mouth == 1 ? -3 : 0.5));
    cairo_close_path(cr);
    SetColor(cr, Hex(0xFFFFFF));
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace

// Draws one pose at any place and size, with the feet at (x, groundY). Unlike the sheets it sets
// no clip, so a sword or wing may reach past the 128 pixel cell.
void DrawHeroineAt(cairo_t* cr, double x, double groundY, double scale, int sheet, int cell, bool mirrored) {
  cairo_save(cr);
  cairo_translate(cr, x, groundY);
  // A negative x scale flips the figure to face right. Scaling after the translate keeps the feet
  // fixed. The scale must not be 0, since cairo rejects a matrix it cannot invert and puts the
  // context in an error state.
  cairo_scale(cr, mirrored ? -scale : scale, scale);
  // These offsets cancel the 64 and 124 that Puppet adds, which places the local origin on the
  // translated point. They have to change together with the Puppet constructor.
  DrawHeroine(cr, -64, -124, HeroinePose(sheet, cell));
  cairo_restore(cr);
}

AssetList MakePlayerSheets() {
  AssetList out;
  for (int sheet = 0; sheet < 2; ++sheet) {
    Canvas canvas(512, 512);
    for (int cell = 0; cell < 16; ++cell) {
      // Cells fill a 4 by 4 grid row by row, so cell 6 has its corner at (256, 128).
      const double x = 128.0 * (cell % 4), y = 128.0 * (cell / 4);
      cairo_save(canvas.cr());
      cairo_rectangle(canvas.cr(), x, y, 128, 128);
      // A cairo clip can only shrink, so the save and restore around each cell are needed; without
      // them the second cell would be clipped to nothing.
      cairo_clip(canvas.cr());
      // a little under full size, so raised blades and spread wings stay inside the cell
      cairo_translate(canvas.cr(), x + 64, y + 124);
      // Scales about the feet, so the figure shrinks towards its ground point and the ground line
      // stays 4 pixels above the cell's bottom edge.
      cairo_scale(canvas.cr(), 0.9, 0.9);
      DrawHeroine(canvas.cr(), -64, -124, HeroinePose(sheet, cell));
      cairo_restore(canvas.cr());
    }
    out.push_back({sheet == 0 ? "\\2D\\PLAYER01.PNG" : "\\2D\\PLAYER02.PNG", canvas.Png()});
  }
  return out;
}

namespace {
// Row 0: stand, walk (two steps), tumbling; row 1: eating, chewing, dizzy, cheer.
CritterPose CritterCell(int cell) {
  // Columns are bob, squash, legA, legB, tilt, eyes, mouth and arms. Row 3, for example, is lifted
  // by 10, flattened to 0.92, tilted by -20, dizzy, open-mouthed and has its arms raised by 70.
  CritterPose poses[8];
  poses[0] = {0, 1, -6, 6, 0, 0, 0, 10};
  poses[1] = {3, 0.96, -24, 18, -4, 0, 0, 20};
  poses[2] = {3, 0.96, 22, -20, 4, 0, 0, 0};
  poses[3] = {10, 0.92, -50, 60, -20, 1, 1, 70};
  poses[4] = {-2, 1.05, -10, 10, 14, 0, 1, 40};
  poses[5] = {-4, 0.94, -12, 12, 10, 2, 2, 20};
  poses[6] = {0, 1, 0, 0, 0, 1, 0, 0};
  poses[7] = {6, 1.04, -20, 20, 0, 2, 1, 90};
  // Keeps the low three bits, so the index stays within the eight poses: 9 gives pose 1 and -1
  // gives pose 7.
  return poses[cell & 7];
}
}  // namespace

void DrawCritterAt(cairo_t* cr, double x, double groundY, double scale, int cell, bool mirrored) {
  cairo_save(cr);
  cairo_translate(cr, x, groundY);
  cairo_scale(cr, mirrored ? -scale : scale, scale);
  DrawCritter(cr, -64, -122, CritterCell(cell));
  cairo_restore(cr);
}

AssetList MakeEnemySheet() {
  Canvas canvas(512, 256);
  for (int cell = 0; cell < 8; ++cell) {
    const double x = 128.0 * (cell % 4), y = 128.0 * (cell / 4);
    cairo_save(canvas.cr());
    cairo_rectangle(canvas.cr(), x, y, 128, 128);
    cairo_clip(canvas.cr());
    // No shrinking as on the player sheets: the figure is drawn at full size straight into its
    // cell, and the clip cuts off whatever passes the edge.
    DrawCritter(canvas.cr(), x, y, CritterCell(cell));
    cairo_restore(canvas.cr());
  }
  AssetList out;
  out.push_back({"\\2D\\ENEMY01.PNG", canvas.Png()});
  return out;
}

// Draws eight outlined petals and then the golden centre over their inner ends. Colour and line
// width are changed without being saved, so the caller finds them altered afterwards.
void DrawDaisy(cairo_t* cr, double x, double y, double radius, int colour) {
  static const Rgba kPetals[5] = {Hex(0xFFFFFF), Hex(0xFFD84A), Hex(0xFF8AB8), Hex(0xB890FF), Hex(0x8AD0FF)};
  // The remainder of a negative number can be negative in C++, so 5 is added before the second
  // remainder: -1 becomes 4, the last colour, and 7 becomes 2.
  const Rgba petal = kPetals[((colour % 5) + 5) % 5];
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    cairo_save(cr);
    cairo_translate(cr, x + std::cos(a) * radius * 0.55, y + std::sin(a) * radius * 0.55);
    cairo_rotate(cr, a);
    Ellipse(cr, 0, 0, radius * 0.5, radius * 0.26);
    // The path is not part of the state that cairo saves, so the turned ellipse survives this and
    // is filled and stroked below without the rotation.
    cairo_restore(cr);
    SetColor(cr, petal);
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x000000, 0.25));
    // Below a radius of 7.5 the 0.08 share would drop under 0.6, so the minimum keeps the rim
    // visible on small daisies.
    cairo_set_line_width(cr, std::max(0.6, radius * 0.08));
    cairo_stroke(cr);
  }
  cairo_arc(cr, x, y, radius * 0.3, 0, 2 * M_PI);
  SetColor(cr, Hex(0xF6B21E));
  cairo_fill(cr);
}

// Sizes are shares of height, so the flower scales as a whole. The height runs to the centre of
// the bloom and the petals go beyond it: at height 100 and openness 1 they reach about 23 higher.
// The line cap, width and colour stay changed for the caller.
void DrawFlower(cairo_t* cr, double x, double groundY, double height, double openness) {
  const double headY = groundY - height, r = height * 0.2;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // stem
  for (int pass = 0; pass < 2; ++pass) {
    SetColor(cr, pass == 0 ? kLine : Hex(0x4CB04A));
    cairo_set_line_width(cr, height * (pass == 0 ? 0.06 : 0.04));
    cairo_move_to(cr, x, groundY);
    // The control points lie on opposite sides of the stem, which bends it into a slight S while
    // both ends stay at x.
    cairo_curve_to(cr, x - height * 0.08, groundY - height * 0.4, x + height * 0.08, groundY - height * 0.7, x, headY);
    cairo_stroke(cr);
  }
  // leaves
  for (int side = -1; side <= 1; side += 2) {
    // The left leaf joins at 0.3 of the height and the right one at 0.45, so they do not sit
    // opposite each other.
    const double ly = groundY - height * (side < 0 ? 0.3 : 0.45);
    cairo_move_to(cr, x, ly);
    cairo_curve_to(cr, x + side * height * 0.15, ly - height * 0.15, x + side * height * 0.35, ly - height * 0.05,
                   x + side * height * 0.38, ly + height * 0.02);
    cairo_curve_to(cr, x + side * height * 0.25, ly + height * 0.06, x + side * height * 0.1, ly + height * 0.04, x, ly);
    cairo_close_path(cr);
    SetColor(cr, Hex(0x6CCB5A));
    cairo_fill_preserve(cr);
    SetColor(cr, kLine);
    cairo_set_line_width(cr, height * 0.015);
    cairo_stroke(cr);
  }
  // two rings of petals around a golden heart
  for (int ring = 0; ring < 2; ++ring) {
    const int n = ring == 0 ? 10 : 8;
    // Openness is not clamped and is meant to run from 0 to 1, growing the petals from 0.6 of
    // their size to the full size. The inner ring is 0.7 of the outer one.
    const double pr = r * (ring == 0 ? 1.0 : 0.7) * (0.6 + 0.4 * openness);
    for (int i = 0; i < n; ++i) {
      // The inner ring is turned by half a petal step, 22.5 degrees for its eight petals, so that
      // it does not start in line with the outer ring.
      const double a = (i + ring * 0.5) * 2 * M_PI / n;
      cairo_save(cr);
      cairo_translate(cr, x + std::cos(a) * pr * 0.62, headY + std::sin(a) * pr * 0.62);
      cairo_rotate(cr, a);
      Ellipse(cr, 0, 0, pr * 0.55, pr * 0.3);
      cairo_restore(cr);
      SetColor(cr, ring == 0 ? Hex(0xFF6FA8) : Hex(0xFFB8D8));
      cairo_fill_preserve(cr);
      SetColor(cr, kLine);
      cairo_set_line_width(cr, height * 0.012);
      cairo_stroke(cr);
    }
  }
  // Drawn last to cover the inner ends of the petals. Its size does not depend on openness, so it
  // takes up more of a half-closed flower.
  cairo_arc(cr, x, headY, r * 0.32, 0, 2 * M_PI);
  SetColor(cr, Hex(0xFFD23A));
  cairo_fill_preserve(cr);
  SetColor(cr, kLine);
  cairo_set_line_width(cr, height * 0.012);
  cairo_stroke(cr);
}

}  // namespace nimbrel::assetgen
